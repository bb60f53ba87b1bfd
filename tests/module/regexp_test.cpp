// The system RegExp component, through the wrapper, on the pattern features
// the parsers rely on, with Unicode text.
#include "module/regexp.h"

#include "module/error.h"

#include <gtest/gtest.h>

namespace {

class RegExpTest : public ::testing::Test {
 protected:
  // Declared before re_, so it is constructed first and destroyed last, around the regexp's whole
  // lifetime.
  qv::ScopedCoInit com_;
  qv::CRegExp re_;
  void SetUp() override {
    re_.SetGlobal(true);
    re_.SetIgnoreCase(true);
  }
};

TEST_F(RegExpTest, ExecuteGivesMatchesWithGroupsAndPositions) {
  re_.SetPattern(L"<td rowspan=\"?([0-9]+)\"?>([^<]*)</td>");
  // Ignore-case lets the uppercase TD cell match, and global mode finds both cells; the first
  // match begins at index 1, after the leading x.
  qv::RegMatches m = re_.Execute(L"x<TD ROWSPAN=3>朝のニュース</td><td rowspan=\"12\">▽天気</TD>");
  ASSERT_EQ(m.size(), 2);
  qv::RegMatch first = m[0];
  EXPECT_EQ(first.first_index, 1);
  EXPECT_EQ(first.sub_matches.size(), 2u);
  EXPECT_EQ(first.sub_matches[0], L"3");
  EXPECT_EQ(first.sub_matches[1], L"朝のニュース");
  EXPECT_EQ(m[1].sub_matches[1], L"▽天気");
  // Only indexes 0 and 1 exist here; index 2 throws.
  EXPECT_THROW(m[2], qv::Error);
}

TEST_F(RegExpTest, ReplaceWithGroupsAndEmptyGroup) {
  re_.SetPattern(L"([0-9]{1,2})・([0-9]{2})(x)?");
  // The optional third group never matches, so $3 becomes empty: 5・30 turns into 5:30.
  EXPECT_EQ(re_.Replace(L"5・30から　19・00まで", L"$1:$2$3"), L"5:30から　19:00まで");
}

TEST_F(RegExpTest, TestAndNoMatch) {
  re_.SetPattern(L"^[a-z]+$");
  EXPECT_TRUE(re_.Test(L"ABC"));
  // Ignore-case does not bring fullwidth letters into [a-z].
  EXPECT_FALSE(re_.Test(L"ＡＢＣ"));
  EXPECT_TRUE(re_.Execute(L"１２３").empty());
}

}  // namespace
