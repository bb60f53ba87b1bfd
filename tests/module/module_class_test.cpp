// The module class over a scripted parser that fetches through the module's
// shared HTTP client from the loopback test server: how many fetches each
// Make_NewsList makes, what stays in a category, and what the module
// object's lifecycle keeps or discards.
#include "module/module_class.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/error.h"
#include "core/regexp.h"
#include "module/live_objects.h"
#include "module/transport/http.h"
#include "parsers/morvek/morvek_analizer.h"
#include "tests/support/module_support.h"
#include "tests/support/testserver.h"
#include "tests/support/testsupport.h"

namespace {

const wchar_t kPageUrl[] = L"http://tv.scripted.example/page";

// What the scripted parser's attempts do, in order: how many programmes
// each parses and what it answers; an attempt past the end parses none and
// answers false. `throw_at` makes that attempt raise an error after its
// fetch.
struct Script {
  struct Attempt {
    int programmes;
    bool answer;
  };
  std::vector<Attempt> attempts;
  size_t next = 0;
  size_t throw_at = static_cast<size_t>(-1);
  std::vector<std::wstring> local_codes;  // as each attempt was given it
};
Script g_script;

class CScriptedAnalizer : public qv::CProgramAnalizer {
 public:
  bool InitInstance(const std::shared_ptr<qv::CHttp>& http, std::wstring local_code, int16_t category,
                    const std::shared_ptr<qv::CRegExp>& reg) override {
    titles_.clear();
    http_ = http;
    reg_ = reg;
    std::wstring option;
    http_->Get_(std::wstring(kPageUrl) + L"?area=" + local_code + L"&category=" + std::to_wstring(category), option);
    size_t k = g_script.next++;
    g_script.local_codes.push_back(local_code);
    if (k == g_script.throw_at) throw qv::Error(E_FAIL, L"the scripted parser failed");
    Script::Attempt a = k < g_script.attempts.size() ? g_script.attempts[k] : Script::Attempt{0, false};
    for (int i = 1; i <= a.programmes; ++i) titles_.push_back(L"番組" + std::to_wstring(i));
    return a.answer;
  }
  int32_t Get_ProgramNum() override { return static_cast<int32_t>(titles_.size()); }
  std::wstring Get_ProgramList(int32_t idx) override { return InList(idx) ? titles_[idx - 1] : L""; }
  std::vector<std::wstring> Get_ProgramLists() override { return titles_; }
  std::wstring Get_ProgramParam(int32_t idx, int16_t param_idx) override {
    return InList(idx) && param_idx == 2 ? L"0" + std::to_wstring(idx) + L":00" : L"";
  }
  std::wstring Get_ProgramText(int32_t idx) override {
    return InList(idx) ? L"\r\n【内容】 &rr;" + titles_[idx - 1] : L"";
  }
  std::wstring Get_ProgramDate(bool&) override { return L""; }

 private:
  bool InList(int32_t idx) const { return idx >= 1 && idx <= static_cast<int32_t>(titles_.size()); }
  std::shared_ptr<qv::CHttp> http_;
  std::shared_ptr<qv::CRegExp> reg_;
  std::vector<std::wstring> titles_;
};

std::shared_ptr<qv::CProgramAnalizer> MakeScripted() { return std::make_shared<CScriptedAnalizer>(); }

const qv::BuildInfo kScriptedBuild = {
    L"qv_scripted_radio",
    L"Tellspire.qv_scripted_radio",
    L"scripted_radio",
    L",今日の番組表,明日の番組表",
    2,
    L";008;東京",
    L"Scripted ラジオ番組表",
    {},
    {},
    {},
    &MakeScripted,
};

class ModuleClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script = Script();
    server_.Route(kPageUrl, qv::test::Reply::Page("<html>page</html>"));
  }
  bool Init(qv::CModule& module, bool install = false) {
    return module.InitInstance(L"qv-test", server_.Proxy(), 5000, 5000, 5000, install);
  }
  size_t Fetches() const { return server_.Requests(kPageUrl).size(); }

  qv::ScopedCoInit com_;
  qv::test::TempDir dir_;
  qv::test::ScopedCurrentDir cd_{dir_.path()};
  qv::test::TestServer server_;
};

TEST_F(ModuleClassTest, AllAttemptsFailingMakeThreeFetchesAndLeaveTheCategoryEmpty) {
  qv::CModule module(kScriptedBuild);
  ASSERT_TRUE(Init(module));
  EXPECT_TRUE(module.Make_NewsList(1));
  EXPECT_EQ(Fetches(), 3u);
  EXPECT_EQ(module.Get_NewsNum(1), 0);
  EXPECT_TRUE(module.Get_NewsList(1).empty());
  // The next Make_NewsList tries again.
  EXPECT_TRUE(module.Make_NewsList(1));
  EXPECT_EQ(Fetches(), 6u);
  EXPECT_EQ(g_script.local_codes.front(), L"008");
}

TEST_F(ModuleClassTest, SecondAttemptSucceedingMakesTwoFetches) {
  g_script.attempts = {{0, false}, {1, true}};
  qv::CModule module(kScriptedBuild);
  ASSERT_TRUE(Init(module));
  EXPECT_TRUE(module.Make_NewsList(2));
  EXPECT_EQ(Fetches(), 2u);
  EXPECT_EQ(server_.Requests(kPageUrl).at(0).target, "http://tv.scripted.example:80/page?area=008&category=2");
  EXPECT_EQ(module.Get_NewsNum(2), 1);
  EXPECT_EQ(module.Get_NewsNum(1), 0);

  // A category that holds programmes, even a single one, is not fetched
  // again, not even on the next day.
  qv::ScopedTestClock tomorrow(qv::LocalDateTime{2031, 1, 2, 12, 0, 0});
  EXPECT_TRUE(module.Make_NewsList(2));
  EXPECT_EQ(Fetches(), 2u);
}

TEST_F(ModuleClassTest, ProgrammesOfAFailedLastAttemptStay) {
  g_script.attempts = {{0, false}, {0, false}, {2, false}};
  qv::CModule module(kScriptedBuild);
  ASSERT_TRUE(Init(module));
  EXPECT_TRUE(module.Make_NewsList(1));
  EXPECT_EQ(Fetches(), 3u);
  EXPECT_EQ(module.Get_NewsNum(1), 2);
  EXPECT_TRUE(module.Make_NewsList(1));
  EXPECT_EQ(Fetches(), 3u);
}

TEST_F(ModuleClassTest, OutOfRangeCategoriesFetchNothing) {
  qv::CModule module(kScriptedBuild);
  ASSERT_TRUE(Init(module));
  for (int16_t c : {int16_t(0), int16_t(-1), int16_t(3), int16_t(32767)}) EXPECT_FALSE(module.Make_NewsList(c)) << c;
  EXPECT_EQ(Fetches(), 0u);
}

TEST_F(ModuleClassTest, AnErrorInAnAttemptEndsMakeNewsList) {
  g_script.throw_at = 0;
  qv::CModule module(kScriptedBuild);
  ASSERT_TRUE(Init(module));
  EXPECT_THROW(module.Make_NewsList(1), qv::Error);
  EXPECT_EQ(Fetches(), 1u);
}

TEST_F(ModuleClassTest, ItemAnswersComeFromTheCategorysParser) {
  g_script.attempts = {{2, true}};
  qv::CModule module(kScriptedBuild);
  ASSERT_TRUE(Init(module));
  ASSERT_TRUE(module.Make_NewsList(1));
  EXPECT_EQ(module.Get_NewsList(1), (std::vector<std::wstring>{L"番組1", L"番組2"}));
  EXPECT_EQ(module.Get_Title(1, 2), L"番組2");
  EXPECT_EQ(module.Get_Contents(1, 1), L"\r\n【内容】 &rr;番組1");
  EXPECT_EQ(module.Get_Date(1, 2), L"02:00");
  // In range Get_URL is an empty text, out of range the module's own empty
  // answer; Get_Title and Get_Contents test the position first.
  EXPECT_EQ(module.Get_URL(1, 1), std::wstring());
  // 65537 is position 1 to a comparison made in 16 bits.
  for (int32_t idx : {0, 3, -1, 65537}) {
    EXPECT_EQ(module.Get_URL(1, idx), std::nullopt) << idx;
    EXPECT_EQ(module.Get_Title(1, idx), std::nullopt) << idx;
    EXPECT_EQ(module.Get_Contents(1, idx), std::nullopt) << idx;
    EXPECT_EQ(module.Get_Date(1, idx), std::wstring()) << idx;
  }
  EXPECT_EQ(module.Get_Title(2, 1), std::nullopt);
  EXPECT_EQ(module.Get_Title(3, 1), std::nullopt);
  EXPECT_EQ(module.Get_URL(0, 1), std::nullopt);
}

TEST_F(ModuleClassTest, ExitAndInstallKeepProgrammesASecondInitDiscardsThem) {
  g_script.attempts = {{2, true}, {1, true}};
  qv::CModule module(kScriptedBuild);
  ASSERT_TRUE(Init(module));
  ASSERT_TRUE(module.Make_NewsList(1));

  module.ExitInstance();
  EXPECT_EQ(module.Get_NewsNum(1), 2);
  EXPECT_TRUE(module.Make_NewsList(1));
  EXPECT_EQ(module.Get_Title(1, 1), L"番組1");
  EXPECT_FALSE(Init(module, true));
  EXPECT_EQ(module.Get_NewsNum(1), 2);
  // A fetch needs a new InitInstance after ExitInstance.
  EXPECT_THROW(module.Make_NewsList(2), qv::Error);
  EXPECT_EQ(Fetches(), 1u);

  // The second InitInstance reads the option file anew and starts every
  // category empty.
  qv::test::WriteFileBytes(dir_.File(L"option_scripted_radio.ini"), qv::test::ToAnsi(L";025;大阪"));
  ASSERT_TRUE(Init(module));
  EXPECT_EQ(module.Get_NewsNum(1), 0);
  EXPECT_EQ(module.Get_SourceName(), L"Scripted ラジオ番組表(大阪)");
  EXPECT_TRUE(module.Make_NewsList(1));
  EXPECT_EQ(Fetches(), 2u);
  EXPECT_EQ(g_script.local_codes.back(), L"025");
}

TEST_F(ModuleClassTest, EverySharedObjectIsReleasedWithTheModule) {
  g_script.attempts = {{1, true}};
  {
    qv::CModule module(kScriptedBuild);
    EXPECT_EQ(qv::LiveObjectCount(), 0);
    ASSERT_TRUE(Init(module));
    // The HTTP client, the regular-expression object and two parsers.
    EXPECT_EQ(qv::LiveObjectCount(), 4);
    // Parsers that have not fetched hold neither: ExitInstance frees both.
    module.ExitInstance();
    EXPECT_EQ(qv::LiveObjectCount(), 2);
    ASSERT_TRUE(Init(module));
    ASSERT_TRUE(module.Make_NewsList(1));
    // The parser that fetched holds the client and the regular expression
    // after the module let them go.
    module.ExitInstance();
    EXPECT_EQ(qv::LiveObjectCount(), 4);
    ASSERT_TRUE(Init(module));
    EXPECT_EQ(qv::LiveObjectCount(), 4);
  }
  EXPECT_EQ(qv::LiveObjectCount(), 0);
}

// A server that stalls or redirects without end costs each of the three
// attempts no more than its time-outs, and only the three fetches. The
// server holds each stalled connection far longer than the bound.
TEST_F(ModuleClassTest, StalledServersHoldMakeNewsListOnlyForItsTimeOuts) {
  constexpr int kTimeout = 500;
  constexpr int kServerHolds = 30000;
  const wchar_t kFirstPage[] = L"http://tv.scripted.example/page?area=008&category=1";
  struct Case {
    const char* what;
    qv::test::Reply reply;
    bool deaf;
    size_t fetches;
  } const cases[] = {
      {"accepts, never answers", qv::test::Reply::Page("late").Stall(kServerHolds), false, 3},
      {"headers, then silence", qv::test::Reply::Page("<html>").CloseAfter(0).Hold(kServerHolds), false, 3},
      {"connect never completes", qv::test::Reply::Page("never"), true, 0},
      {"redirects to itself forever", qv::test::Reply::Redirect("http://tv.scripted.example/page?area=008&category=1"),
       false, 3 * 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_script = Script();
    qv::test::TestServer server;
    server.Route(kFirstPage, c.reply);
    std::wstring proxy = c.deaf ? L"127.0.0.1:" + std::to_wstring(server.DeafPort(kServerHolds)) : server.Proxy();
    qv::CModule module(kScriptedBuild);
    ASSERT_TRUE(module.InitInstance(L"qv-test", proxy, kTimeout, kTimeout, kTimeout, false));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(module.Make_NewsList(1));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, 3 * 4 * 3 * kTimeout);  // several times connect + send + receive, for each attempt
    EXPECT_EQ(g_script.next, 3u);
    EXPECT_EQ(server.Requests(kFirstPage).size(), c.fetches);
    EXPECT_EQ(module.Get_NewsNum(1), 0);
    RecordProperty(c.what, std::to_string(ms));
  }
}

// The real morvek parser behind the contract: a page that cannot be had
// costs exactly three requests.
TEST_F(ModuleClassTest, MorvekParserMakesThreeRequestsForAMissingPage) {
  qv::BuildInfo morvek = kScriptedBuild;
  morvek.make_analizer = &qv::morvek::MakeAnalizer;
  qv::CModule module(morvek);
  ASSERT_TRUE(Init(module));
  EXPECT_TRUE(module.Make_NewsList(1));
  EXPECT_EQ(server_.Requests().size(), 3u);
  EXPECT_EQ(module.Get_NewsNum(1), 0);
}

}  // namespace
