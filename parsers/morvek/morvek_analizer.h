// The programme parser of the morvek listings site: one page of the site's
// radio programme table, for one area and broadcast day, becomes programme
// records, title lines and contents texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "module/analyzer.h"
#include "parsers/common/listings.h"

namespace qv::morvek {

// A new, empty parser for one category of a morvek module (1 today's
// table, 2 tomorrow's); nothing is fetched until its InitInstance.
std::shared_ptr<qv::CProgramAnalizer> MakeAnalizer();

// Field numbers of a morvek programme record.
constexpr int16_t kTitle = listings::kTitle;
constexpr int16_t kStartTime = listings::kStartTime;
constexpr int16_t kStartDateTime = listings::kStartDateTime;
constexpr int16_t kDetails = 4;
constexpr int16_t kGenre = 5;
constexpr int16_t kAttributeList = 6;
constexpr int16_t kStationNo = 7;
constexpr int16_t kColumnOrdinal = 8;
constexpr int16_t kFieldCount = 9;  // field 9 is never written

// Cleaning, in this order: line breaks and tabs, image and line-break tags,
// the cells' vertical alignment. After it each cell reads as the page
// patterns expect. Each runs piece by piece (listings::ReplaceByPieces):
// a match of the first is one character and never ">", one of the second
// holds ">" only as its last character ("[^>]+" cannot pass one), one of
// the third holds none.
inline constexpr const wchar_t* kCleaningPatterns[] = {
    L"[\\n\\r\\t]",
    L"(<IMG SRC=[^>]+>|<BR>)",
    L"( VALIGN =TOP)",
};

// The title's markers: attributes, and the points where the details begin.
inline constexpr wchar_t kAttributeMarkerPattern[] =
    L"(\\[Ｓ\\]|\\[S1\\]|\\[S2\\]|\\[S3\\]|\\[SS\\]|\\[デ\\]|\\[Ｗ\\]|\\[二\\]|\\[文\\]|\\[双\\]|\\[新\\]|\\[再\\]|"
    L"\\[手話\\]|\\[多\\]|\\[映\\]|\\[吹\\]|\\[ニュース\\]|\\[天気\\])";
inline constexpr wchar_t kSplitPointPattern[] =
    L"(▽|\\[監\\]|\\[出\\]|\\[解\\]|\\[作\\]|\\[ゲ\\]|\\[司\\]|\\[声\\]|\\[実\\])";

// A pattern each of whose matches is a whole marker: a bracket window ("[",
// one to four characters that are neither a bracket nor "▽", "]") or a
// single "▽". Both title patterns are such: alternatives of bracketed names
// of one to four characters, and "▽". Windows cannot overlap, so the matches
// of such a pattern in a text are exactly those of the text's markers that
// it matches, in text order, and whether a marker matches depends on the
// marker's text alone. The pattern is therefore asked once per distinct
// marker text of the page (a few dozen) instead of being run over every
// title: the component spends over half a microsecond per character trying
// every alternative at every position, some 80 us for a title of a hundred
// characters, and a page holds hundreds of titles.
class MarkerPattern {
 public:
  explicit MarkerPattern(const wchar_t* pattern) : pattern_(pattern) {}

  // The values of reg.Execute(text) with this pattern, in text order.
  std::vector<std::wstring> Matches(CRegExp& reg, const std::wstring& text);
  // The first of them, or "" when there is none.
  std::wstring FirstMatch(CRegExp& reg, const std::wstring& text);
  // reg.Replace(text, L"") with this pattern, `times` times over, or until a
  // pass changes nothing.
  std::wstring DeleteMatches(CRegExp& reg, std::wstring text, size_t times);

 private:
  // The length of the marker at `text[i]`, or 0 when none begins there.
  static size_t MarkerAt(const std::wstring& text, size_t i);
  bool IsMatch(CRegExp& reg, const std::wstring& marker);

  const wchar_t* pattern_;
  std::unordered_map<std::wstring, bool> verdicts_;
};

class CProgramAnalizer : public qv::CProgramAnalizer {
 public:
  CProgramAnalizer();

  bool InitInstance(const std::shared_ptr<CHttp>& http, std::wstring local_code, int16_t category,
                    const std::shared_ptr<CRegExp>& reg) override;
  int32_t Get_ProgramNum() override;
  std::wstring Get_ProgramList(int32_t idx) override;
  std::vector<std::wstring> Get_ProgramLists() override;
  std::wstring Get_ProgramParam(int32_t idx, int16_t param_idx) override;
  std::wstring Get_ProgramText(int32_t idx) override;
  std::wstring Get_ProgramDate(bool& url_type) override;

  // InitInstance with the page already in hand in place of the fetch: the
  // same reset, cleaning and parse steps. Tests and the benchmark feed pages
  // through it.
  bool InitFromPage(std::wstring page, int16_t category, const std::shared_ptr<CRegExp>& reg);
  // The request address for `local_code` and the category's broadcast day.
  std::wstring RequestUrl(const std::wstring& local_code);

  // The parse state, read-only, for tests.
  const std::wstring& page_text() const { return PageText; }
  int32_t scan_pos() const { return ScanPos; }
  const listings::ProgramTable& table() const { return Table; }

 private:
  void Reset(const std::shared_ptr<CHttp>& http, int16_t category, const std::shared_ptr<CRegExp>& reg);
  bool CleanAndParse();
  void Clean();
  bool Parse_Grid();
  bool Parse_Programs();
  void Split_ProgramText();
  bool Parse_Stations();
  bool RemoveRepeatedHeaderRows();
  std::wstring Get_NextParam(int32_t n, int16_t f);
  CRegExp& Reg();

  std::wstring PageText;
  int16_t Category = 0;
  listings::ProgramTable Table;  // Stations, Records and Listed with their counts
  std::shared_ptr<CRegExp> SharedRegExp;
  int32_t ScanPos = 0;
  std::shared_ptr<CHttp> SharedHttp;
  MarkerPattern AttributeMarkers{kAttributeMarkerPattern};
  MarkerPattern SplitPoints{kSplitPointPattern};
};

}  // namespace qv::morvek
