// The programme parser of the morvek listings site: one page of the site's
// radio programme table, for one area and broadcast day, becomes programme
// records, title lines and contents texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "module/analizer.h"
#include "parsers/common/listings.h"
#include "parsers/common/listings_analizer.h"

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

class CProgramAnalizer : public listings::CListingsAnalizer {
 public:
  CProgramAnalizer();

  std::wstring Get_ProgramText(int32_t idx) override;
  std::wstring Get_ProgramDate(bool& url_type) override;
  std::wstring RequestUrl(const std::wstring& local_code) override;

 private:
  // Cleaning, then Parse_Stations, Parse_Programs and Parse_Grid.
  bool ParseFetchedPage() override;
  void Clean();
  bool Parse_Grid();
  bool Parse_Programs();
  void Split_ProgramText();
  bool Parse_Stations();
  bool RemoveRepeatedHeaderRows();

  MarkerPattern AttributeMarkers{kAttributeMarkerPattern};
  MarkerPattern SplitPoints{kSplitPointPattern};
};

}  // namespace qv::morvek
