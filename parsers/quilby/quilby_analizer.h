// The programme parser of the quilby listings site: one AM or FM radio grid
// page, for one area and broadcast day, becomes programme records, title
// lines and contents texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "module/analyzer.h"
#include "parsers/common/listings.h"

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
class CQuilbyAnalizer : public CProgramAnalizer {
 public:
  CQuilbyAnalizer();
  bool InitInstance(const std::shared_ptr<CHttp>& http, std::wstring local_code, int16_t category,
                    const std::shared_ptr<CRegExp>& reg) override;
  int32_t Get_ProgramNum() override;
  std::wstring Get_ProgramList(int32_t idx) override;
  std::vector<std::wstring> Get_ProgramLists() override;
  std::wstring Get_ProgramParam(int32_t idx, int16_t param_idx) override;
  std::wstring Get_ProgramText(int32_t idx) override;
  std::wstring Get_ProgramDate(bool& url_type) override;

  // The address of the category's page for `local_code` and the current
  // broadcast day.
  std::wstring RequestUrl(const std::wstring& local_code);

  // The steps of InitInstance that follow the download, on a page already in
  // hand: they let the parse be driven without a fetch. Reset() is
  // InitInstance's first step without the HTTP client.
  void Reset(int16_t category, const std::shared_ptr<CRegExp>& reg);
  bool ParsePage(std::wstring page);

  // Single steps of ParsePage, each over PageText as the steps before it left
  // it. CutPage throws qv::Error for a cut of negative length.
  bool CutPage();
  void CleanPage();
  bool Parse_Stations();
  bool Parse_Programs();
  bool Parse_Grid();

  // The parse state, for inspection.
  const std::wstring& PageText() const { return PageText_; }
  void SetPageText(std::wstring text) { PageText_ = std::move(text); }
  int32_t ScanPos() const { return ScanPos_; }  // counted from 1
  void SetScanPos(int32_t pos) { ScanPos_ = pos; }
  int16_t StationCount() const { return Table_.StationCount(); }
  int32_t RecordCount() const { return Table_.RecordCount(); }
  int32_t ListedCount() const { return Table_.ListedCount(); }
  const listings::StationRecord& Station(int16_t k) const { return Table_.Station(k); }
  ProgramRecord Record(int32_t n) const { return {&Table_, n}; }

 private:
  std::wstring PageText_;
  int16_t Category_ = 1;
  // Stations, records and the list of programmes not yet ended.
  listings::ProgramTable Table_;
  std::shared_ptr<CRegExp> SharedRegExp_;
  int32_t ScanPos_ = 1;
  std::shared_ptr<CHttp> SharedHttp_;
};

// A new, empty parser for one category of a quilby module; nothing is
// fetched until its InitInstance.
std::shared_ptr<CProgramAnalizer> MakeAnalizer();

}  // namespace qv::quilby
