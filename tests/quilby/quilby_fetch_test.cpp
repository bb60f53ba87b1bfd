// The quilby parser fetching through the real HTTP client from the loopback
// test server, with the clock set: the address of each category, the page
// decoded from Shift_JIS, and the lines and texts the generated pages must
// give.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/calendar.h"
#include "core/error.h"
#include "core/regexp.h"
#include "module/transport/http.h"
#include "parsers/quilby/quilby_analizer.h"
#include "tests/quilby/quilby_expected.h"
#include "tests/support/testserver.h"

namespace {

using qv::quilby::CQuilbyAnalizer;
using qv::test::Reply;
using qv::test::TestServer;

const std::wstring kRoot = QV_QUILBY_SITE_ROOT;

// com_ is declared first, so COM is initialised before the server, client and regexp and released
// after them.
class QuilbyFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The client is pointed at the test server as its proxy, so each request reaches the loopback
    // server, which records it.
    http_->InitInstance(L"qv-quilby-test/1.0", server_.Proxy(), 5000, 5000, 5000);
    reg_->SetGlobal(true);
    reg_->SetIgnoreCase(true);
  }
  std::string RequestLine(const std::wstring& path) {
    // This drops kRoot's last character and adds ":80/". A root "R/" with path "p" gives "GET
    // R:80/p HTTP/1.1". The narrowing copies each wide character as it is, so it only suits ASCII.
    std::wstring host = kRoot.substr(0, kRoot.size() - 1);
    return "GET " + std::string(host.begin(), host.end()) + ":80/" + std::string(path.begin(), path.end()) +
           " HTTP/1.1";
  }
  std::vector<std::string> RequestLines() {
    std::vector<std::string> lines;
    for (const auto& r : server_.Requests()) lines.push_back(r.line);
    return lines;
  }

  qv::ScopedCoInit com_;
  TestServer server_;
  std::shared_ptr<qv::CHttp> http_ = std::make_shared<qv::CHttp>();
  std::shared_ptr<qv::CRegExp> reg_ = std::make_shared<qv::CRegExp>();
};

TEST_F(QuilbyFetchTest, EachCategoryFetchesItsPageAndListsItsProgrammes) {
  // Before the grid's first programme at 22:00 nothing has ended in either
  // day's table.
  qv::ScopedTestClock clock({2026, 3, 15, 21, 0, 0});
  const struct {
    int16_t category;
    const wchar_t* path;
    const wchar_t* fixture;
  } cases[] = {
      {1, L"radio/tokyo/2026031524.html", L"am_small"},
      {2, L"radio/tokyo/2026031624.html", L"am_small"},
      {3, L"radio/tokyo/2026031524fm.html", L"fm_small"},
      {4, L"radio/tokyo/2026031624fm.html", L"fm_small"},
  };
  // Each case uses its own server and points http_ at it, so Requests() holds only that case's
  // single fetch.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category);
    TestServer server;
    http_->InitInstance(L"qv-quilby-test/1.0", server.Proxy(), 5000, 5000, 5000);
    server.Route(kRoot + c.path, Reply::File(std::wstring(L"tests/quilby/fixtures/") + c.fixture + L".html"));
    CQuilbyAnalizer p;
    ASSERT_TRUE(p.InitInstance(http_, L"tokyo", c.category, reg_));
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].line, RequestLine(c.path));

    const auto expected = qv::test::ReadExpectedLines(c.fixture);
    EXPECT_EQ(p.Get_ProgramLists(), qv::test::TitleLines(expected));
    // Programme indices start at 1, while expected starts at 0.
    for (int32_t idx = 1; idx <= static_cast<int32_t>(expected.size()); ++idx)
      EXPECT_EQ(p.Get_ProgramText(idx), qv::test::ContentsText(expected[idx - 1].icons)) << idx;
    // Categories 1 and 3 fetch the 15th's pages and categories 2 and 4 fetch the 16th's, matching
    // the dates in the paths.
    const std::wstring day = c.category % 2 ? L"2026/03/15 " : L"2026/03/16 ";
    // The first programme's parameter 3 is its start date and time.
    EXPECT_EQ(p.Get_ProgramParam(1, 3), day + L"22:00:00");
  }
}

TEST_F(QuilbyFetchTest, TodaysListDropsWhatHasEnded) {
  // At 23:10, TitleLinesAt keeps only the programmes ending after 23:10, after midnight or with no
  // end.
  qv::ScopedTestClock clock({2026, 3, 15, 23, 10, 0});
  server_.Route(kRoot + L"radio/tokyo/2026031524.html", Reply::File(L"tests/quilby/fixtures/am_small.html"));
  CQuilbyAnalizer p;
  ASSERT_TRUE(p.InitInstance(http_, L"tokyo", 1, reg_));
  EXPECT_EQ(p.Get_ProgramLists(), qv::test::TitleLinesAt(qv::test::ReadExpectedLines(L"am_small"), L"23:10"));
}

TEST_F(QuilbyFetchTest, PagesWithoutTheGridGiveFalse) {
  qv::ScopedTestClock clock({2026, 3, 15, 21, 0, 0});
  const std::wstring url = kRoot + L"radio/osak/2026031524.html";
  // The three replies are an empty body, a fixture page without the link marker and a 404 status;
  // each must make InitInstance return false.
  for (const Reply& reply : {Reply::Page(""), Reply::File(L"tests/quilby/fixtures/no_link_marker.html"),
                             Reply::Page("<html>not found</html>").Status(404)}) {
    server_.Route(url, reply);
    CQuilbyAnalizer p;
    EXPECT_FALSE(p.InitInstance(http_, L"osak", 1, reg_));
    // A failed parse leaves no programmes behind.
    EXPECT_EQ(p.Get_ProgramNum(), 0);
  }
  // All three fetches go to the fixture's one server, so its log holds one request per reply.
  EXPECT_EQ(server_.Requests().size(), 3u);
}

TEST_F(QuilbyFetchTest, GridRowBeforeTheGridIsAFailingCall) {
  qv::ScopedTestClock clock({2026, 3, 15, 21, 0, 0});
  server_.Route(kRoot + L"radio/tokyo/2026031524fm.html", Reply::File(L"tests/quilby/fixtures/row_before_grid.html"));
  CQuilbyAnalizer p;
  // Here the parse throws qv::Error instead of returning false.
  EXPECT_THROW(p.InitInstance(http_, L"tokyo", 3, reg_), qv::Error);
}

}  // namespace
