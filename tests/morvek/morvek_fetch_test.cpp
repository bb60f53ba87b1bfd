// The morvek parser fetching through the real HTTP client from the loopback
// test server, with the clock set: the request line of each category, pages
// in Shift_JIS, EUC-JP and UTF-8, the lines the generated pages must give,
// and failed fetches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/ole.h"
#include "core/regexp.h"
#include "module/transport/http.h"
#include "parsers/morvek/morvek_analizer.h"
#include "tests/morvek/morvek_samples.h"
#include "tests/support/testserver.h"

namespace {

using qv::LocalDateTime;
using qv::morvek::CProgramAnalizer;
using qv::test::Reply;
using qv::test::TestServer;
namespace mt = qv::test::morvek;

// Every path below is appended to this root, and the test server routes on the whole address, so a
// route and the request the parser makes meet only when both start from it.
const std::wstring kRoot = QV_MORVEK_SITE_ROOT;
const wchar_t kTokyo[] = L"samples/morvek/tokyo_day.html";

// Builds the query for one broadcast day and area: sdate is the day as eight digits (yyyymmdd) and
// the other parameters are fixed. The routes and the expected request lines both come from here,
// so they can only differ in sdate and area.
std::wstring Path(const std::wstring& sdate, const std::wstring& area) {
  return L"tv.php?mode=06&site=007&category=rn&sdate=" + sdate + L"&shour=05&lhour=24&area=" + area +
         L"&stationbar=7,13,18&template=program";
}

// The clock stands at 2026-03-15 10:00, after the 05:00 start of the broadcast day, so category 1
// asks for 20260315 and category 2 for 20260316.
class MorvekFetchTest : public ::testing::Test {
 protected:
  // Members are built in declaration order whatever the initializer list says: COM, then the
  // clock, then the server. So server_.Proxy() already exists when the constructor body points the
  // client at it.
  MorvekFetchTest() : clock_({2026, 3, 15, 10, 0, 0}) {
    http_->InitInstance(L"qv-morvek-test/1.0", server_.Proxy(), 5000, 5000, 5000);
    reg_->SetGlobal(true);
    reg_->SetIgnoreCase(true);
  }

  qv::ScopedCoInit com_;
  qv::ScopedTestClock clock_;
  TestServer server_;
  std::shared_ptr<qv::CHttp> http_ = std::make_shared<qv::CHttp>();
  std::shared_ptr<qv::CRegExp> reg_ = std::make_shared<qv::CRegExp>();
};

// Each case gets its own server, so Requests() holds only that case's single fetch. http_ is
// pointed at the new proxy before the parser uses it.
TEST_F(MorvekFetchTest, EachCategoryAsksForItsDay) {
  const struct {
    int16_t category;
    const wchar_t* sdate;
  } cases[] = {{1, L"20260315"}, {2, L"20260316"}};
  for (const auto& c : cases) {
    TestServer server;
    http_->InitInstance(L"qv-morvek-test/1.0", server.Proxy(), 5000, 5000, 5000);
    server.Route(kRoot + Path(c.sdate, L"008"), Reply::File(kTokyo));
    CProgramAnalizer p;
    ASSERT_TRUE(p.InitInstance(http_, L"008", c.category, reg_)) << c.category;
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    // Through a proxy the request line carries the absolute address with host and port. The
    // expected line is narrowed by copying each wchar_t to a char, which keeps its meaning only
    // because the line is ASCII.
    std::wstring line = L"GET http://tv.morvek.example:80/" + Path(c.sdate, L"008") + L" HTTP/1.1";
    EXPECT_EQ(seen[0].line, std::string(line.begin(), line.end()));
  }
}

TEST_F(MorvekFetchTest, PagesInEveryEncodingGiveTheirLines) {
  const struct {
    const wchar_t* page;
    const wchar_t* area;
  } cases[] = {
      {kTokyo, L"008"},
      {L"samples/morvek/osaka_day_eucjp.html", L"027"},
      {L"samples/morvek/sapporo_day_utf8.html", L"001"},
      {L"tests/morvek/fixtures/small_night.html", L"013"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    server_.Route(kRoot + Path(L"20260316", c.area), Reply::File(c.page));
    CProgramAnalizer p;
    ASSERT_TRUE(p.InitInstance(http_, c.area, 2, reg_));
    // Tomorrow's table: nothing has ended yet.
    const auto expected = mt::ReadExpected(c.page);
    EXPECT_EQ(p.Get_ProgramNum(), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(p.Get_ProgramLists(), mt::ListedAt(expected, -1));
  }
}

TEST_F(MorvekFetchTest, TodaysListDropsWhatHasEnded) {
  server_.Route(kRoot + Path(L"20260315", L"008"), Reply::File(kTokyo));
  CProgramAnalizer p;
  ASSERT_TRUE(p.InitInstance(http_, L"008", 1, reg_));
  const auto expected = mt::ReadExpected(kTokyo);
  for (const auto& at : {LocalDateTime{2026, 3, 15, 10, 0, 0}, LocalDateTime{2026, 3, 15, 12, 34, 59},
                         LocalDateTime{2026, 3, 16, 0, 30, 0}, LocalDateTime{2026, 3, 16, 4, 59, 0}}) {
    clock_.Set(at);
    // Minutes since 05:00 of the broadcast day. For example, 12:34:59 gives 454 and 04:59 on the
    // 16th gives 1439. ListedAt drops each expected programme that has ended by then.
    const int32_t minutes = static_cast<int32_t>(qv::MinutesBetween({2026, 3, 15, 5, 0, 0}, at));
    const auto lines = p.Get_ProgramLists();
    EXPECT_EQ(lines, mt::ListedAt(expected, minutes)) << at.hour << ":" << at.minute;
    EXPECT_EQ(p.Get_ProgramNum(), static_cast<int32_t>(lines.size()));
  }
  // The start time and the contents text of a listed programme.
  EXPECT_EQ(p.Get_ProgramParam(1, 2).size(), 5u);
  EXPECT_EQ(p.Get_ProgramText(1).substr(0, 2), L"\r\n");
}

// The parser itself fetches once per InitInstance: one good fetch, three failing ones and one good
// one again make the five requests counted at the end.
TEST_F(MorvekFetchTest, FailedFetchLeavesNothingAndTheNextTryFetchesAgain) {
  const std::wstring url = kRoot + Path(L"20260315", L"008");
  CProgramAnalizer p;
  server_.Route(url, Reply::File(kTokyo));
  ASSERT_TRUE(p.InitInstance(http_, L"008", 1, reg_));
  ASSERT_GT(p.Get_ProgramNum(), 0);
  // A 404, an empty page and a page without the table all count as failure. Each failure also
  // clears the records of the earlier good fetch.
  for (const Reply& reply : {Reply::Page("").Status(404), Reply::Page(""), Reply::Page("<html>no table</html>")}) {
    server_.Route(url, reply);
    EXPECT_FALSE(p.InitInstance(http_, L"008", 1, reg_));
    EXPECT_EQ(p.Get_ProgramNum(), 0);
    EXPECT_TRUE(p.Get_ProgramLists().empty());
    EXPECT_EQ(p.Get_ProgramList(1), L"");
  }
  server_.Route(url, Reply::File(kTokyo));
  EXPECT_TRUE(p.InitInstance(http_, L"008", 1, reg_));
  EXPECT_EQ(server_.Requests().size(), 5u);
}

}  // namespace
