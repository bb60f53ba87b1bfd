// The page cleaning run piece by piece gives what one Replace over the whole
// page gives, pattern by pattern, on a real page long enough to be cut; and
// the title patterns asked once per marker give what the component gives
// over each whole title.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/ole.h"
#include "core/regexp.h"
#include "parsers/common/listings.h"
#include "parsers/morvek/morvek_analizer.h"
#include "tests/common/pieces_check.h"
#include "tests/morvek/morvek_samples.h"

namespace {

TEST(MorvekPiecesTest, EachCleaningPatternGivesTheWholePageResult) {
  qv::ScopedCoInit com;
  qv::CRegExp reg;
  reg.SetGlobal(true);
  reg.SetIgnoreCase(true);
  const std::wstring page = qv::test::morvek::ReadPage(L"samples/morvek/tokyo_day.html");
  ASSERT_GT(page.size(), 4 * qv::listings::kReplacePiece);
  qv::test::ExpectPiecesGiveWhole(reg, page, qv::morvek::kCleaningPatterns, true);
}

// Matches right before and after every cut, and one where the cut falls:
// none may be lost or split.
TEST(MorvekPiecesTest, MatchesAtThePieceBoundariesAreDeleted) {
  qv::ScopedCoInit com;
  qv::CRegExp reg;
  reg.SetGlobal(true);
  reg.SetIgnoreCase(true);
  std::wstring page;
  while (page.size() < 3 * qv::listings::kReplacePiece)
    page += L"<TD VALIGN =TOP><IMG SRC=a.gif>x\t<br>\r\n<IMG SRC=\"b c\">";
  page = qv::test::ExpectPiecesGiveWhole(reg, page, qv::morvek::kCleaningPatterns, false);
  EXPECT_EQ(page.find(L"IMG"), std::wstring::npos);
  EXPECT_EQ(page.find(L"VALIGN"), std::wstring::npos);
}

std::vector<std::wstring> Values(qv::CRegExp& reg, const std::wstring& text) {
  std::vector<std::wstring> values;
  const qv::RegMatches m = reg.Execute(text);
  for (int32_t i = 0; i < m.size(); ++i) values.push_back(m[i].value);
  return values;
}

// Titles as a page gives them, edge cases, and titles made at random of
// marker pieces.
std::vector<std::wstring> Titles(qv::CRegExp& reg) {
  std::vector<std::wstring> titles = {
      L"",
      L"題",
      L"番組名[再][Ｓ]▽一つ目▽二つ目",
      L"重なり[[Ｓ]Ｓ][再]",
      L"[[[再]再]再]",
      L"小文字[s1][ss][sS]",
      L"[ニュース][天気][手話]",
      L"[ニュース長い][]][[][ ][▽][▽再]",
      L"[出][司]鈴木[出]",
      L"劇場[出]山田　太郎▽解説",
      L"[監督][監]▽[ゲ",
      L"[再][",
      L"]再]",
  };
  const struct {
    const wchar_t* path;
    unsigned code_page;
  } pages[] = {{L"samples/morvek/tokyo_day.html", 932}, {L"samples/morvek/osaka_day_eucjp.html", 20932}};
  for (const auto& page : pages) {
    reg.SetPattern(L"<([^>]+)><TT>([0-9]{2}:[0-9]{2})　([^<]*)(<A HREF =[^>]+>[^<]*</A>){0,}</TT>");
    const qv::RegMatches cells = reg.Execute(qv::test::morvek::ReadPage(page.path, page.code_page));
    for (int32_t i = 0; i < cells.size(); ++i) titles.push_back(cells[i].sub_matches[2]);
  }
  const wchar_t* const pieces[] = {L"[",  L"]",  L"▽",    L"再",   L"Ｓ",     L"S1",   L"s",  L"ニュース", L"出",
                                   L"司", L"題", L"[再]", L"[出]", L"[天気]", L"[ss]", L"　", L"x"};
  std::mt19937 random(12);
  for (int n = 0; n < 400; ++n) {
    std::wstring title;
    for (size_t k = random() % 12; k > 0; --k) title += pieces[random() % std::size(pieces)];
    titles.push_back(title);
  }
  return titles;
}

TEST(MorvekPiecesTest, TitlePatternsAskedPerMarkerGiveTheComponentsResults) {
  qv::ScopedCoInit com;
  qv::CRegExp reg;
  reg.SetGlobal(true);
  reg.SetIgnoreCase(true);
  const std::vector<std::wstring> titles = Titles(reg);
  ASSERT_GT(titles.size(), 800u);
  for (const wchar_t* pattern : {qv::morvek::kAttributeMarkerPattern, qv::morvek::kSplitPointPattern}) {
    qv::morvek::MarkerPattern markers(pattern);
    for (const std::wstring& title : titles) {
      reg.SetPattern(pattern);
      const std::vector<std::wstring> values = Values(reg, title);
      std::wstring deleted = title;
      for (size_t pass = 0; pass < values.size(); ++pass) {
        reg.SetPattern(pattern);
        deleted = reg.Replace(deleted, L"");
      }
      EXPECT_EQ(markers.Matches(reg, title), values) << title.size();
      EXPECT_EQ(markers.FirstMatch(reg, title), values.empty() ? L"" : values[0]);
      EXPECT_EQ(markers.DeleteMatches(reg, title, values.size()), deleted);
    }
  }
}

}  // namespace
