/*
 * Shared steps of the listings parsers: a 1-based search, the listings day from the clock, the
 * grid column a cell falls in, a table of programme records, the contents text, and a piecewise
 * regex deletion. During the grid walk a parser asks CoveredRows for a free column and
 * ProgramTable::Place records the pairing by writing the station number and the position in the
 * column into the record as decimal text. Get_ProgramLists reads that text back through StationOf
 * and Get_NextParam, takes each programme's end to be the start of the next one in its column, and
 * rebuilds the list that Get_ProgramList and Get_ProgramParam index. Place must therefore run
 * before the list is built.
 */
#include "parsers/common/listings.h"

#include <windows.h>

#include <limits>

#include "core/error.h"
#include "core/regexp.h"

namespace qv::listings {
namespace {

// Times in texts are written with a middle dot between hours and minutes
// ("7・30"); the host shows them with a colon.
constexpr wchar_t kTimeDotPattern[] = L"([0-9]{1,2})・([0-9]{2})";
constexpr wchar_t kTimeColonReplacement[] = L"$1:$2";
constexpr wchar_t kContentsLineEnd[] = L"\r\n";

const std::wstring& EmptyText() {
  static const std::wstring empty;
  return empty;
}

// A field written by the grid walk read back as a number; an empty field
// (a record the walk never reached) is no number.
int32_t ReadNumber(const std::wstring& text, const wchar_t* what) {
  // At most nine digits keeps n * 10 + digit within int32_t: 999999999 is the largest value that
  // can result.
  if (text.empty() || text.size() > 9) throw Error(DISP_E_TYPEMISMATCH, what);
  int32_t n = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') throw Error(DISP_E_TYPEMISMATCH, what);
    n = n * 10 + (c - L'0');
  }
  return n;
}

}  // namespace

int32_t InStr(int32_t start, const std::wstring& text, const std::wstring& what) {
  // Positions are 1-based: InStr(2, L"abab", L"ab") searches from index 1, finds index 2 and
  // answers 3. An empty `what` answers `start` whenever `start` lies within the text.
  if (start < 1) start = 1;
  if (static_cast<size_t>(start) > text.size()) return 0;
  size_t p = text.find(what, static_cast<size_t>(start) - 1);
  return p == std::wstring::npos ? 0 : static_cast<int32_t>(p) + 1;
}

std::wstring BroadcastDay(int day_start_hour, int days_ahead, bool url_type) {
  LocalDateTime day = Now();
  // Before `day_start_hour` the previous date still counts: with 5, a clock at 03:00 on the 10th
  // gives the 9th, and `days_ahead` is added after that.
  if (day.hour < day_start_hour) day = AddDays(day, -1);
  day = AddDays(day, days_ahead);
  std::wstring text = FormatDate(day);
  if (url_type) {
    std::wstring digits;
    for (wchar_t c : text)
      if (c != L'/') digits.push_back(c);
    text = std::move(digits);
  }
  if (text.compare(0, 2, L"20") != 0) text.insert(0, L"20");
  return text;
}

const std::wstring& RecordDay::For(const std::wstring& previous_start, const std::wstring& start) {
  // The day rolls over on a start beginning with "2" followed by one beginning with "0", as with
  // "23:50" then "00:10". `rolled_` is set even when the day cannot be parsed, so the roll is
  // tried only once per page.
  if (!rolled_ && !previous_start.empty() && previous_start[0] == L'2' && !start.empty() && start[0] == L'0') {
    rolled_ = true;
    if (auto d = ParseDateTime(day_ + L" 00:00:00")) day_ = FormatDate(AddDays(*d, 1));
  }
  return day_;
}

int16_t CoveredRows::FreeColumn(int32_t row_number) const {
  // Columns are scanned from the left. With sums {3, 1} and row_number 2, column 1 is covered (3 >
  // 2) and column 2 is free (1 <= 2), so the answer is 2.
  for (size_t k = 0; k < rows_.size(); ++k)
    if (rows_[k] <= row_number) return static_cast<int16_t>(k + 1);
  return 0;
}

void CoveredRows::Cover(int16_t k, int32_t span) {
  // `k` is 1-based and is not checked: it must lie within 1..station_count.
  int32_t& rows = rows_[k - 1];
  if (span > std::numeric_limits<int32_t>::max() - rows) throw Error(DISP_E_OVERFLOW, L"row count overflow");
  rows += span;
}

void ProgramTable::Clear() {
  stations_.clear();
  records_.clear();
  listed_.clear();
}

int16_t ProgramTable::AddStation(std::wstring name, std::wstring link) {
  if (stations_.size() >= static_cast<size_t>(std::numeric_limits<int16_t>::max()))
    throw Error(DISP_E_OVERFLOW, L"too many station columns");
  StationRecord s;
  s.StationName = std::move(name);
  s.StationLink = std::move(link);
  stations_.push_back(std::move(s));
  return StationCount();
}

int32_t ProgramTable::AddRecord() {
  // Record 0 is made together with record 1, so record numbers index records_ directly.
  if (records_.empty()) records_.emplace_back(layout_.field_count);
  records_.emplace_back(layout_.field_count);
  return RecordCount();
}

const std::wstring& ProgramTable::Field(int32_t n, int16_t f) const {
  // Out-of-range fields answer a reference to a static empty string, which stays valid for the
  // caller.
  if (n < 0 || n > RecordCount() || f < 1 || f > layout_.field_count) return EmptyText();
  return records_[n][f - 1];
}

void ProgramTable::SetField(int32_t n, int16_t f, std::wstring value) {
  if (n < 0 || n > RecordCount() || f < 1 || f > layout_.field_count) return;
  records_[n][f - 1] = std::move(value);
}

void ProgramTable::Place(int32_t n, int16_t k, std::wstring genre) {
  StationRecord& s = stations_[k - 1];
  // ProgramCount is raised before the push, so it always equals Programs.size(), and
  // column_ordinal holds the record's 1-based position.
  if (s.ProgramCount == std::numeric_limits<int16_t>::max()) throw Error(DISP_E_OVERFLOW, L"too many programmes");
  ++s.ProgramCount;
  s.Programs.push_back(n);
  SetField(n, layout_.station_no, std::to_wstring(k));
  SetField(n, layout_.column_ordinal, std::to_wstring(s.ProgramCount));
  SetField(n, layout_.genre, std::move(genre));
}

int16_t ProgramTable::StationOf(int32_t n) const {
  int32_t k = ReadNumber(Field(n, layout_.station_no), L"the programme has no station column");
  if (k < 1 || k > StationCount()) throw Error(DISP_E_BADINDEX, L"the programme's station column does not exist");
  return static_cast<int16_t>(k);
}

std::wstring ProgramTable::Get_NextParam(int32_t n, int16_t f) const {
  int16_t k = StationOf(n);
  int32_t m = ReadNumber(Field(n, layout_.column_ordinal), L"the programme has no place in its column");
  const StationRecord& s = Station(k);
  // The record's 1-based position `m` is also the 0-based index of the next programme: with
  // ordinal 2 in a column of 3, Programs[2] is the third. The last programme in a column gets "".
  if (m >= s.ProgramCount) return {};
  return Field(s.Programs[m], f);
}

int32_t ProgramTable::Get_ProgramNum() const { return listed_.empty() ? RecordCount() : ListedCount(); }

int32_t ProgramTable::ListedRecord(int32_t idx) const {
  if (idx < 1 || idx > ListedCount()) return 0;
  return listed_[idx - 1];
}

std::vector<std::wstring> ProgramTable::Get_ProgramLists() {
  if (RecordCount() == 0) return {};
  const LocalDateTime now = Now();
  listed_.clear();
  for (int32_t n = 1; n <= RecordCount(); ++n) {
    std::wstring end;
    try {
      end = Get_NextParam(n, kStartDateTime);
    } catch (const Error&) {
      listed_.push_back(n);  // a record without a column has no end to pass
      continue;
    }
    // The column's last programme has no next start, so its end is "", which cannot be parsed;
    // such a record stays listed.
    auto at = ParseDateTime(end);
    if (!at || MinutesBetween(now, *at) > 0) listed_.push_back(n);
  }
  std::vector<std::wstring> lines;
  lines.reserve(listed_.size());
  for (int32_t p = 1; p <= ListedCount(); ++p) {
    try {
      // A line that throws becomes "", which keeps the lines in step with the positions in
      // listed_.
      lines.push_back(Get_ProgramList(p));
    } catch (const Error&) {
      lines.emplace_back();
    }
  }
  return lines;
}

std::wstring ProgramTable::Get_ProgramList(int32_t idx) const {
  int32_t r = ListedRecord(idx);
  if (r == 0) return {};
  std::wstring t = Field(r, kStartTime);
  // The last position of a list that holds every programme shows its start
  // alone; the test is on the position, not on the record.
  if (idx < RecordCount()) t += L"～" + Get_NextParam(r, kStartTime);
  std::wstring line = Field(r, kTitle) + L" " + t + L" " + Station(StationOf(r)).StationName;
  const std::wstring& genre = Field(r, layout_.genre);
  if (!genre.empty()) line += L" [" + genre + L"]";
  return line;
}

std::wstring ProgramTable::Get_ProgramParam(int32_t idx, int16_t param_idx) const {
  int32_t r = ListedRecord(idx);
  if (r == 0) return {};
  return Field(r, param_idx);
}

std::wstring ContentsText(const std::vector<std::pair<std::wstring, std::wstring>>& sections, CRegExp& reg) {
  std::wstring text = kContentsLineEnd;
  for (const auto& [heading, body] : sections) {
    if (body.empty()) continue;
    text += heading + L" &rr;" + body + kContentsLineEnd + kContentsLineEnd;
  }
  // Only a text with a middle dot can hold such a time.
  if (text.find(L'・') == std::wstring::npos) return text;
  reg.SetPattern(kTimeDotPattern);
  return reg.Replace(text, kTimeColonReplacement);
}

std::wstring ReplaceByPieces(CRegExp& reg, const std::wstring& text) {
  // A text no longer than one piece is handled by a single Replace.
  if (text.size() <= kReplacePiece) return reg.Replace(text, L"");
  std::wstring out;
  out.reserve(text.size());
  size_t from = 0;
  while (from < text.size()) {
    // A piece reaches at least kReplacePiece characters past `from` and ends just after the next
    // ">". With a ">" at 8200 and `from` 0, the piece is 0..8200 and the next one starts at 8201.
    // When no ">" follows, the rest of the text is the last piece.
    size_t end = text.find(L'>', from + kReplacePiece);
    end = end == std::wstring::npos ? text.size() : end + 1;
    out += reg.Replace(text.substr(from, end - from), L"");
    from = end;
  }
  return out;
}

}  // namespace qv::listings
