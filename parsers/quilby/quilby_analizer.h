// The programme parser of the quilby listings site: one AM or FM radio grid
// page, for one area and broadcast day, becomes programme records, title
// lines and contents texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "module/analizer.h"
#include "parsers/common/listings.h"
#include "parsers/common/listings_analizer.h"

namespace qv::quilby {

// One programme as the parse left it: a view of its numbered text fields
// (1 to 7), as the host's field requests and the column walk name them.
struct ProgramRecord {
  enum Field : int16_t {
    kTitle = listings::kTitle,
    kStartTime = listings::kStartTime,
    kStartDateTime = listings::kStartDateTime,
    kGenre = 4,
    kAttributeList = 5,
    kStationNo = 6,
    kColumnOrdinal = 7,
  };
  static constexpr int16_t kFieldCount = 7;

  const listings::ProgramTable* table;
  int32_t n;
  const std::wstring& operator[](Field f) const { return table->Field(n, f); }
};

// The page passes, each run piece by piece (listings::ReplaceByPieces). Line
// breaks go first, from the whole page; a match is one character. Then the
// tags and attributes that only dress the grid go from the cut grid: a match
// of the tag pattern holds ">" only as its last character ("[^>]" cannot
// pass one), one of the attribute pattern none at all. Row spans and colours
// stay for the column walk, and images whose first attribute is alt stay for
// the icon texts.
inline constexpr wchar_t kLineBreakPattern[] = L"[\\n\\r]";
inline constexpr const wchar_t* kCleaningPatterns[] = {
    L"(<img src='?[^>]+>|</?small>|</?b>|</?font[^>]*>|<br>)",
    L"( colspan='?[0-9]+'?| class=n| align='?[a-z]+'?| border='?[0-9]+'?| tar[ge]{2}t='?[a-z]+'?"
    L"| valign='?[a-z]+'?| bordercolor=''| cellpadding='?[0-9]+'?| cellspacing='?[0-9]+'?| width='?[0-9]+%'?)",
};

// Categories: 1 today's AM, 2 tomorrow's AM, 3 today's FM, 4 tomorrow's FM.
class CQuilbyAnalizer : public listings::CListingsAnalizer {
 public:
  CQuilbyAnalizer();
  std::wstring Get_ProgramText(int32_t idx) override;
  std::wstring Get_ProgramDate(bool& url_type) override;
  std::wstring RequestUrl(const std::wstring& local_code) override;

  // The steps that follow the download, in their order, each over the page
  // text as the ones before it left it; tests drive them one at a time.
  // CutPage throws qv::Error for a cut of negative length.
  bool CutPage();
  void CleanPage();
  bool Parse_Stations();
  bool Parse_Programs();
  bool Parse_Grid();
  void SetPageText(std::wstring text) { PageText = std::move(text); }
  void SetScanPos(int32_t pos) { ScanPos = pos; }

  // The parse state by the quilby record's fields, for inspection.
  int16_t StationCount() const { return Table.StationCount(); }
  int32_t RecordCount() const { return Table.RecordCount(); }
  int32_t ListedCount() const { return Table.ListedCount(); }
  const listings::StationRecord& Station(int16_t k) const { return Table.Station(k); }
  ProgramRecord Record(int32_t n) const { return {&Table, n}; }

 private:
  // Line breaks, the cut, the cleaning, then Parse_Stations, Parse_Programs
  // and Parse_Grid.
  bool ParseFetchedPage() override;
};

// A new, empty parser for one category of a quilby module; nothing is
// fetched until its InitInstance.
std::shared_ptr<CProgramAnalizer> MakeAnalizer();

}  // namespace qv::quilby
