// Building blocks that both listings families share. Each family's parser
// keeps its own page steps (markers, patterns, cleaning); what is the same
// in both lives here:
//
//   InStr          exact, case-sensitive search with 1-based positions
//   BroadcastDay   the listings day from the clock, with the "20" prefix rule
//   RecordDay      the day of each programme, moved on once past midnight
//   CoveredRows    which station column a grid cell stands in
//   ProgramTable   records and station columns as numbered text fields, the
//                  list of programmes not yet ended, the title line, the
//                  field accessor and the next programme in a column
//   ContentsText   the contents text layout and its "・" -> ":" time rule
//   ReplaceByPieces  a page-wide deletion run piece by piece
//
// Positions count from 1 in UTF-16 code units, as the page steps count them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/calendar.h"

namespace qv {
class CRegExp;
}

namespace qv::listings {

// 1-based position of the first `what` in `text` that begins at or after
// position `start`; 0 when there is none, also when `start` lies beyond the
// end of `text`. `start` below 1 counts as 1.
int32_t InStr(int32_t start, const std::wstring& text, const std::wstring& what);

// The listings day shown `days_ahead` days after today's, where today's
// begins at `day_start_hour`:00:00 local time (before it the previous date
// still counts as today). "yyyy/mm/dd", or "yyyymmdd" when `url_type`; a text
// that does not begin with "20" gets "20" in front.
std::wstring BroadcastDay(int day_start_hour, int days_ahead, bool url_type);

// The date that a page's programmes carry, in page order. Starts as the
// broadcast day ("yyyy/mm/dd"); the first programme whose start time begins
// with "0" right after one whose start time begins with "2" moves it to the
// next date, and that happens once per page.
class RecordDay {
 public:
  explicit RecordDay(std::wstring day) : day_(std::move(day)) {}
  // The day for a programme starting at `start`, the one before it in page
  // order having started at `previous_start` ("" for the first).
  const std::wstring& For(const std::wstring& previous_start, const std::wstring& start);

 private:
  std::wstring day_;
  bool rolled_ = false;
};

// Per station column, the sum of the row spans of the cells placed in it so
// far. A column is free at a row when that sum is not more than the row's
// 0-based number; cells take the free columns from the left.
class CoveredRows {
 public:
  explicit CoveredRows(int16_t station_count) : rows_(station_count > 0 ? station_count : 0, 0) {}
  // The first free column at `row_number` (1-based), or 0 when none is free.
  int16_t FreeColumn(int32_t row_number) const;
  // Adds `span` to column `k`'s count; throws qv::Error on 32-bit overflow.
  void Cover(int16_t k, int32_t span);

 private:
  std::vector<int32_t> rows_;
};

// Field numbers the two families share; the others differ per family.
constexpr int16_t kTitle = 1;
constexpr int16_t kStartTime = 2;
constexpr int16_t kStartDateTime = 3;

struct FieldLayout {
  int16_t field_count;     // fields 1..field_count
  int16_t genre;           // written by the grid walk
  int16_t station_no;      // decimal text, the station column
  int16_t column_ordinal;  // decimal text, position in the column from 1
};

struct StationRecord {
  std::wstring StationName;
  std::wstring StationLink;       // kept by the families whose header links it; nobody reads it
  std::vector<int32_t> Programs;  // record numbers, top to bottom; Programs[i - 1] is the i-th
  int16_t ProgramCount = 0;
};

// The records and station columns of one parsed page, and the list of
// programmes not yet ended that the host's item positions count in.
class ProgramTable {
 public:
  explicit ProgramTable(FieldLayout layout) : layout_(layout) {}

  // Drops stations, records and the list.
  void Clear();

  // Appends a station column and answers its number; throws qv::Error when
  // the 16-bit count would overflow.
  int16_t AddStation(std::wstring name, std::wstring link = {});
  int16_t StationCount() const { return static_cast<int16_t>(stations_.size()); }
  // Station `k`, 1-based, 1 <= k <= StationCount().
  const StationRecord& Station(int16_t k) const { return stations_[k - 1]; }

  // Appends an empty record and answers its number (record 0, which stays
  // empty, comes into being with record 1).
  int32_t AddRecord();
  int32_t RecordCount() const { return records_.empty() ? 0 : static_cast<int32_t>(records_.size() - 1); }
  // Field `f` of record `n` (0 <= n <= RecordCount()); a field number outside
  // the layout reads as "" and writes nowhere.
  const std::wstring& Field(int32_t n, int16_t f) const;
  void SetField(int32_t n, int16_t f, std::wstring value);

  // The grid walk's pairing: record `n` becomes the next programme of
  // station `k`, with its genre word. Throws qv::Error when the station's
  // 16-bit programme count would overflow.
  void Place(int32_t n, int16_t k, std::wstring genre);

  // Length of the last list, or the record count when that is empty.
  int32_t Get_ProgramNum() const;
  // Rebuilds the list against the clock: a programme stays listed while the
  // current minute lies before its next programme's start; one whose end
  // cannot be had is always listed. Answers the title lines, position 1
  // first; no line at all when there are no records (the list then stays).
  std::vector<std::wstring> Get_ProgramLists();
  // Title line of position `idx`; "" outside the list. Throws qv::Error for a
  // record that the grid walk never placed.
  std::wstring Get_ProgramList(int32_t idx) const;
  // Copy of field `param_idx` of position `idx`; "" outside the list or
  // outside the record's fields.
  std::wstring Get_ProgramParam(int32_t idx, int16_t param_idx) const;
  // Field `f` of the next programme in record `n`'s column; "" for a
  // column's last. Throws qv::Error when the record has no column.
  std::wstring Get_NextParam(int32_t n, int16_t f) const;

  int32_t ListedCount() const { return static_cast<int32_t>(listed_.size()); }
  // Record number at list position `idx`, or 0 outside the list.
  int32_t ListedRecord(int32_t idx) const;

 private:
  int16_t StationOf(int32_t n) const;

  FieldLayout layout_;
  std::vector<StationRecord> stations_;
  std::vector<std::vector<std::wstring>> records_;  // records_[n][f - 1]
  std::vector<int32_t> listed_;
};

// The contents text: CR LF, then for each section with a non-empty text its
// heading (say "[番組属性]"), " &rr;", the text and CR LF CR LF; in the
// finished text every "・" between one or two digits and two digits becomes
// ":" (through `reg`).
std::wstring ContentsText(const std::vector<std::pair<std::wstring, std::wstring>>& sections, CRegExp& reg);

// Deletes every match of the pattern set on `reg` (Global) from `text`, like
// one reg.Replace(text, L"") over the whole text, but in pieces of a little
// over kReplacePiece characters: the system's RegExp takes time that grows
// faster than the text in a Replace over a whole page with many matches.
// Each piece but the last ends just after a ">", so a piece boundary always
// lies between a ">" and the character after it.
//
// The result is the whole-text Replace's whenever both hold:
//  - no match of the pattern can hold a ">" anywhere but as its last
//    character (it may end with one, or hold none), and
//  - whether and how it matches at a position depends on the matched text
//    alone (no "^", "$", "\b", "\B", no look-ahead).
// A match that straddled a boundary would hold the ">" before it somewhere
// other than at its end, so then every candidate match lies inside one
// piece: the scan of each piece finds the same leftmost matches, from the
// same starting points, as the scan of the whole text, and the pieces'
// results joined are the whole text's. A pattern that can match across a
// ">" (say "<[^<]*</A>") must run over the whole text. As everywhere with
// Global, the pattern must not be able to match the empty text.
constexpr size_t kReplacePiece = 8192;
std::wstring ReplaceByPieces(CRegExp& reg, const std::wstring& text);

}  // namespace qv::listings
