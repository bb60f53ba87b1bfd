// The programme table both families' parsers keep their records in: the list
// of programmes not yet ended, the title line and the field accessor, with
// the field layouts of both families and the clock set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/error.h"
#include "parsers/common/listings.h"

namespace {

using qv::LocalDateTime;
using qv::listings::FieldLayout;
using qv::listings::ProgramTable;

struct Family {
  const char* name;
  FieldLayout layout;
};
// The layouts of the morvek and quilby programme records.
const Family kFamilies[] = {{"morvek", {9, 5, 7, 8}}, {"quilby", {7, 4, 6, 7}}};

// Station Ａ局: 05:00 朝 (news), 05:30 昼 (last). Station Ｂ局: 05:00 音
// (music, last). Records in page order: 朝 音 昼.
class ProgramTableTest : public ::testing::TestWithParam<Family> {
 protected:
  ProgramTableTest() : clock_(LocalDateTime{2026, 12, 15, 4, 0, 0}), table_(GetParam().layout) {
    table_.AddStation(L"Ａ局");
    table_.AddStation(L"Ｂ局");
    Add(L"朝", L"05:00", L"2026/12/15");
    Add(L"音", L"05:00", L"2026/12/15");
    Add(L"昼", L"05:30", L"2026/12/15");
    table_.Place(1, 1, L"ニュース");
    table_.Place(2, 2, L"音楽");
    table_.Place(3, 1, L"");
  }
  void Add(const std::wstring& title, const std::wstring& start, const std::wstring& day) {
    const int32_t n = table_.AddRecord();
    table_.SetField(n, qv::listings::kTitle, title);
    table_.SetField(n, qv::listings::kStartTime, start);
    table_.SetField(n, qv::listings::kStartDateTime, day + L" " + start + L":00");
  }
  std::vector<std::wstring> ListAt(int hour, int minute, int second) {
    clock_.Set({2026, 12, 15, hour, minute, second});
    return table_.Get_ProgramLists();
  }

  qv::ScopedTestClock clock_;
  ProgramTable table_;
};

TEST_P(ProgramTableTest, NothingListedBeforeTheFirstList) {
  EXPECT_EQ(table_.Get_ProgramNum(), 3);
  for (int32_t idx : {0, 1, 3}) {
    EXPECT_EQ(table_.Get_ProgramList(idx), L"");
    EXPECT_EQ(table_.Get_ProgramParam(idx, qv::listings::kStartTime), L"");
    EXPECT_EQ(table_.ListedRecord(idx), 0);
  }
}

TEST_P(ProgramTableTest, EveryProgrammeListedLastPositionHasNoEnd) {
  const std::vector<std::wstring> expected = {L"朝 05:00～05:30 Ａ局 [ニュース]", L"音 05:00～ Ｂ局 [音楽]",
                                              L"昼 05:30 Ａ局"};
  EXPECT_EQ(ListAt(5, 29, 59), expected);
  EXPECT_EQ(table_.Get_ProgramNum(), 3);
  EXPECT_EQ(table_.Get_ProgramList(3), L"昼 05:30 Ａ局");
  EXPECT_EQ(table_.Get_ProgramParam(2, qv::listings::kTitle), L"音");
}

TEST_P(ProgramTableTest, EndedProgrammeLeavesInItsEndMinute) {
  const std::vector<std::wstring> expected = {L"音 05:00～ Ｂ局 [音楽]", L"昼 05:30～ Ａ局"};
  EXPECT_EQ(ListAt(5, 30, 0), expected);
  EXPECT_EQ(table_.Get_ProgramNum(), 2);
  EXPECT_EQ(table_.Get_ProgramParam(2, qv::listings::kStartTime), L"05:30");
  EXPECT_EQ(table_.Get_ProgramList(3), L"");
  // Later that day: the columns' last programmes stay listed.
  EXPECT_EQ(ListAt(23, 0, 0).size(), 2u);
}

TEST_P(ProgramTableTest, ProgrammesOfTomorrowAreAllListed) {
  table_.Clear();
  table_.AddStation(L"Ａ局");
  Add(L"朝", L"05:00", L"2026/12/16");
  Add(L"次", L"05:05", L"2026/12/16");
  table_.Place(1, 1, L"");
  table_.Place(2, 1, L"");
  EXPECT_EQ(ListAt(23, 59, 0).size(), 2u);
  EXPECT_EQ(table_.Get_ProgramParam(1, qv::listings::kStartDateTime), L"2026/12/16 05:00:00");
}

TEST_P(ProgramTableTest, UnplacedRecordsAreListedAndFailTheirTitleLine) {
  table_.Clear();
  table_.AddStation(L"Ａ局");
  Add(L"一", L"05:00", L"2026/12/15");
  Add(L"二", L"05:05", L"2026/12/15");
  table_.Place(1, 1, L"ニュース");  // record 2 was never placed
  const std::vector<std::wstring> expected = {L"一 05:00～ Ａ局 [ニュース]", L""};
  EXPECT_EQ(ListAt(12, 0, 0), expected);
  EXPECT_THROW(table_.Get_ProgramList(2), qv::Error);
  EXPECT_THROW(table_.Get_NextParam(2, qv::listings::kStartTime), qv::Error);
  EXPECT_EQ(table_.Get_ProgramParam(2, qv::listings::kTitle), L"二");
}

INSTANTIATE_TEST_SUITE_P(Families, ProgramTableTest, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

}  // namespace
