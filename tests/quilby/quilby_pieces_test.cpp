// The page passes run piece by piece give what one Replace over the whole
// text gives, pattern by pattern: the line breaks on the fetched page, the
// dress tags and attributes on the cut grid, on real pages long enough to be
// cut and on text with matches at every piece boundary.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/ole.h"
#include "core/regexp.h"
#include "parsers/common/listings.h"
#include "parsers/quilby/quilby_analizer.h"
#include "tests/common/pieces_check.h"
#include "tests/quilby/quilby_pages.h"

namespace {

const wchar_t* const kLineBreaks[] = {qv::quilby::kLineBreakPattern};

class QuilbyPiecesTest : public ::testing::Test {
 protected:
  QuilbyPiecesTest() : reg_(std::make_shared<qv::CRegExp>()) {
    reg_->SetGlobal(true);
    reg_->SetIgnoreCase(true);
  }
  qv::ScopedCoInit com_;
  std::shared_ptr<qv::CRegExp> reg_;
};

TEST_F(QuilbyPiecesTest, EachPagePassGivesTheWholeTextResult) {
  for (const wchar_t* sample : {L"samples/quilby/tokyo_am.html", L"samples/quilby/tokyo_fm.html"}) {
    SCOPED_TRACE(testing::Message() << sample);
    const std::wstring page = qv::test::ReadQuilbyPage(sample);
    ASSERT_GT(page.size(), 4 * qv::listings::kReplacePiece);
    qv::quilby::CQuilbyAnalizer parser;
    ASSERT_FALSE(parser.ParsePage(L"", 1, reg_));  // the reset, with no page
    parser.SetPageText(qv::test::ExpectPiecesGiveWhole(*reg_, page, kLineBreaks, true));
    ASSERT_TRUE(parser.CutPage());
    ASSERT_GT(parser.page_text().size(), 4 * qv::listings::kReplacePiece);
    qv::test::ExpectPiecesGiveWhole(*reg_, parser.page_text(), qv::quilby::kCleaningPatterns, true);
  }
}

// Matches right before and after every cut, and where a cut falls: none may
// be lost or split.
TEST_F(QuilbyPiecesTest, MatchesAtThePieceBoundariesAreDeleted) {
  std::wstring text;
  while (text.size() < 3 * qv::listings::kReplacePiece)
    text +=
        L"<td align=center width=50%><img src='a.gif'>\r\n<B>x</b><font color=red>y</FONT><br>"
        L"<table border=0 cellpadding=2 target=_top taregt=x>\n";
  text = qv::test::ExpectPiecesGiveWhole(*reg_, text, kLineBreaks, true);
  text = qv::test::ExpectPiecesGiveWhole(*reg_, text, qv::quilby::kCleaningPatterns, true);
  EXPECT_EQ(text.find(L"img"), std::wstring::npos);
  EXPECT_EQ(text.find(L"width"), std::wstring::npos);
  EXPECT_NE(text.find(L"target=_top>"), std::wstring::npos);
}

}  // namespace
