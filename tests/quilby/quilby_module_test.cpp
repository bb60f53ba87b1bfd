// The quilby module as the host meets it: qv_quilby_radio registered with
// the system's registration tool, created by ProgID and called through its
// vtable, fetching its four categories from the loopback test server. The
// module runs on the real clock, so the days in the addresses are today's.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/ole.h"
#include "module/com_interface.h"
#include "parsers/common/listings.h"
#include "tests/quilby/quilby_expected.h"
#include "tests/support/module_support.h"
#include "tests/support/testserver.h"
#include "tests/support/testsupport.h"

namespace {

using qv::Bstr;
using qv::ComPtr;
using qv::IListingsModule;
using qv::test::Reply;
using qv::test::TestServer;

// The module is pointed at this site root. The expected request lines below are built by dropping
// its final character, so it has to end in a slash.
const std::wstring kRoot = QV_QUILBY_SITE_ROOT;

// Converts each wide character to a char one by one, which is enough for the ASCII addresses
// compared against the server's request lines.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// The quilby day turns at 04:00; even categories show tomorrow's.
std::wstring Day(int16_t category, bool url_type) {
  // url_type picks the digits-only day used in page addresses over the slashed form that
  // ParseDateTime reads further down.
  return qv::listings::BroadcastDay(4, category % 2 == 0 ? 1 : 0, url_type);
}

std::wstring PagePath(int16_t category) {
  // Categories 1 and 2 take the AM page and 3 and 4 the FM page. For example, at 21:00 on
  // 2026/03/15, category 3 maps to radio/tokyo/2026031524fm.html.
  return L"radio/tokyo/" + Day(category, true) + (category <= 2 ? L"24.html" : L"24fm.html");
}

// Registers the module once for the whole suite and unregisters it afterwards. Each test then
// creates its own instance, bound to its own server and working folder.
class QuilbyModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(qv::test::Regsvr32(Build(), false), 0u); }
  static void TearDownTestSuite() { EXPECT_EQ(qv::test::Regsvr32(Build(), true), 0u); }
  static const qv::test::ExpectedBuild& Build() { return qv::test::ExpectedBuildNamed(L"qv_quilby_radio"); }

  // Resolves the ProgID written by registration and creates the in-process object for the
  // interface id recorded for this build. It then starts the object with the test server as its
  // proxy, so every page the module fetches is answered by the routes each test sets up.
  void SetUp() override {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(L"Tellspire.qv_quilby_radio", &clsid), S_OK);
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, qv::test::ToGuid(Build().iid), module_.ReceiveVoid()),
        S_OK);
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(module_->InitInstance(Bstr(L"qv-quilby-test").get(), Bstr(server_.Proxy()).get(), 5000, 5000, 5000,
                                    nullptr, &ok),
              S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
  }

  // A call that leaves the array null reads as an empty list.
  std::vector<std::wstring> NewsList(int16_t category) {
    qv::SafeArray list;
    EXPECT_EQ(module_->Get_NewsList(category, list.Receive()), S_OK);
    return list.get() ? qv::ReadBstrArray(list.get()) : std::vector<std::wstring>{};
  }
  // Takes any IListingsModule method of the (category, index, BSTR*) shape, so one helper serves
  // Get_Contents, Get_Title and Get_Date.
  std::wstring Text(HRESULT (STDMETHODCALLTYPE IListingsModule::*call)(SHORT, LONG, BSTR*), int16_t category,
                    int32_t idx) {
    Bstr text;
    EXPECT_EQ((module_.get()->*call)(category, idx, text.Receive()), S_OK);
    return text.str();
  }

  qv::ScopedCoInit com_;
  qv::test::TempDir dir_;
  qv::test::ScopedCurrentDir cd_{dir_.path()};  // the option file goes here
  TestServer server_;
  // Members are built in declaration order and destroyed in reverse. COM comes up first and goes
  // last, the folder exists before the current directory moves into it, and the module is released
  // before the server and COM are torn down.
  ComPtr<IListingsModule> module_;
};

// The programmes that have not ended now: the fixture's grid runs from 22:00
// of the broadcast day to 01:00 of the next.
std::vector<std::wstring> ListedNow(const std::vector<qv::test::ExpectedProgramme>& all, int16_t category) {
  const qv::LocalDateTime now = qv::Now();
  const auto day = qv::ParseDateTime(Day(category, false) + L" 00:00:00");
  std::vector<const qv::test::ExpectedProgramme*> listed;
  for (const auto& p : all) {
    bool open = p.end.empty();
    if (!open) {
      // An end beginning with "0" lies after midnight, so it falls on the next day. For example,
      // end 00:30 on broadcast day 2026/03/15 becomes 2026/03/16 00:30.
      qv::LocalDateTime end = p.end[0] == L'0' ? qv::AddDays(*day, 1) : *day;
      end.hour = std::stoi(p.end.substr(0, 2));
      end.minute = std::stoi(p.end.substr(3, 2));
      // A programme drops out in its end minute: with zero minutes left it is no longer listed. An
      // empty end keeps the programme whatever the hour.
      open = qv::MinutesBetween(now, end) > 0;
    }
    if (open) listed.push_back(&p);
  }
  std::vector<std::wstring> lines;
  // The expected file holds two forms of each line: one for when nothing has ended and one for
  // when something has. Which form applies depends on whether any programme was dropped.
  for (const auto* p : listed) lines.push_back(listed.size() < all.size() ? p->some_ended : p->none_ended);
  return lines;
}

TEST_F(QuilbyModuleTest, FourCategoriesFetchTheirAmAndFmPages) {
  // Each category's own address gets the AM fixture for categories 1 and 2 and the FM fixture for
  // 3 and 4.
  for (int16_t c = 1; c <= 4; ++c)
    server_.Route(kRoot + PagePath(c), Reply::File(c <= 2 ? L"tests/quilby/fixtures/am_small.html"
                                                          : L"tests/quilby/fixtures/fm_small.html"));
  for (int16_t c = 1; c <= 4; ++c) {
    SCOPED_TRACE(c);
    VARIANT_BOOL made = VARIANT_FALSE;
    ASSERT_EQ(module_->Make_NewsList(c, &made), S_OK);
    EXPECT_EQ(made, VARIANT_TRUE);
    const auto expected = qv::test::ReadExpectedLines(c <= 2 ? L"am_small" : L"fm_small");
    const std::vector<std::wstring> lines = NewsList(c);
    // Tomorrow's programmes all lie ahead; today's depend on the hour.
    EXPECT_EQ(lines, c % 2 == 0 ? qv::test::TitleLines(expected) : ListedNow(expected, c));
    LONG num = 0;
    EXPECT_EQ(module_->Get_NewsNum(c, &num), S_OK);
    EXPECT_EQ(num, static_cast<LONG>(lines.size()));
    // Only tomorrow's list is fixed, so the per-item texts are checked there, with 1-based indexes
    // into the expected rows.
    if (c % 2 == 0) {
      for (int32_t idx = 1; idx <= static_cast<int32_t>(expected.size()); ++idx) {
        EXPECT_EQ(Text(&IListingsModule::Get_Contents, c, idx), qv::test::ContentsText(expected[idx - 1].icons));
        EXPECT_EQ(Text(&IListingsModule::Get_Title, c, idx), expected[idx - 1].none_ended);
      }
      // The fixture grid starts at 22:00, so the first programme's date is that start.
      EXPECT_EQ(Text(&IListingsModule::Get_Date, c, 1), L"22:00");
    }
  }
  std::vector<std::string> seen;
  for (const auto& r : server_.Requests()) seen.push_back(r.line);
  std::vector<std::string> wanted;
  const std::string host = Narrow(kRoot.substr(0, kRoot.size() - 1)) + ":80/";
  for (int16_t c = 1; c <= 4; ++c) wanted.push_back("GET " + host + Narrow(PagePath(c)) + " HTTP/1.1");
  // The server sees exactly one request per category, in the order the categories were made.
  EXPECT_EQ(seen, wanted);

  // Held programmes are not fetched again.
  VARIANT_BOOL made = VARIANT_FALSE;
  EXPECT_EQ(module_->Make_NewsList(2, &made), S_OK);
  EXPECT_EQ(server_.Requests().size(), 4u);
}

TEST_F(QuilbyModuleTest, PageWithoutGridIsTriedThreeTimesAndStaysEmpty) {
  server_.Route(kRoot + PagePath(1), Reply::File(L"tests/quilby/fixtures/no_link_marker.html"));
  VARIANT_BOOL made = VARIANT_FALSE;
  ASSERT_EQ(module_->Make_NewsList(1, &made), S_OK);
  EXPECT_EQ(made, VARIANT_TRUE);
  // The one address is requested three times, yet the call reports success and leaves the category
  // empty.
  EXPECT_EQ(server_.Requests().size(), 3u);
  LONG num = -1;
  EXPECT_EQ(module_->Get_NewsNum(1, &num), S_OK);
  EXPECT_EQ(num, 0);
  EXPECT_TRUE(NewsList(1).empty());
}

TEST_F(QuilbyModuleTest, GridRowBeforeTheGridFailsTheCallOnce) {
  server_.Route(kRoot + PagePath(3), Reply::File(L"tests/quilby/fixtures/row_before_grid.html"));
  VARIANT_BOOL made = VARIANT_FALSE;
  // Unlike a missing grid, this case fails the call, sets error info and is not retried, so only
  // one request is made.
  EXPECT_TRUE(FAILED(module_->Make_NewsList(3, &made)));
  ComPtr<IErrorInfo> info;
  // GetErrorInfo hands back the error object that the failed call left on this thread.
  EXPECT_EQ(GetErrorInfo(0, info.Receive()), S_OK);
  EXPECT_TRUE(info);
  EXPECT_EQ(server_.Requests().size(), 1u);
}

}  // namespace
