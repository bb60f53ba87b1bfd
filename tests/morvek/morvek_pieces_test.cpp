// The page cleaning run piece by piece gives what one Replace over the whole
// page gives, pattern by pattern, on a real page long enough to be cut.
#include <gtest/gtest.h>

#include <string>

#include "core/ole.h"
#include "core/regexp.h"
#include "parsers/common/listings.h"
#include "parsers/morvek/morvek_analizer.h"
#include "tests/morvek/morvek_samples.h"

namespace {

TEST(MorvekPiecesTest, EachCleaningPatternGivesTheWholePageResult) {
  qv::ScopedCoInit com;
  qv::CRegExp reg;
  reg.SetGlobal(true);
  reg.SetIgnoreCase(true);
  std::wstring page = qv::test::morvek::ReadPage(L"samples/morvek/tokyo_day.html");
  ASSERT_GT(page.size(), 4 * qv::listings::kReplacePiece);
  for (const wchar_t* pattern : qv::morvek::kCleaningPatterns) {
    SCOPED_TRACE(testing::Message() << pattern);
    reg.SetPattern(pattern);
    const std::wstring whole = reg.Replace(page, L"");
    EXPECT_LT(whole.size(), page.size());  // the page holds matches to delete
    EXPECT_EQ(qv::listings::ReplaceByPieces(reg, page), whole);
    page = whole;  // the next pattern sees the page as the cleaning leaves it
  }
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
  for (const wchar_t* pattern : qv::morvek::kCleaningPatterns) {
    reg.SetPattern(pattern);
    const std::wstring whole = reg.Replace(page, L"");
    EXPECT_EQ(qv::listings::ReplaceByPieces(reg, page), whole);
    page = whole;
  }
  EXPECT_EQ(page.find(L"IMG"), std::wstring::npos);
  EXPECT_EQ(page.find(L"VALIGN"), std::wstring::npos);
}

}  // namespace
