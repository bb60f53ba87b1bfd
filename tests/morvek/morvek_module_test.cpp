// A registered morvek module DLL as a host meets it: created by ProgID,
// called through its vtable, fetching through WinInet from the loopback test
// server for the option file's area, on the module's own clock.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/ole.h"
#include "module/com_interface.h"
#include "tests/morvek/morvek_samples.h"
#include "tests/support/module_support.h"
#include "tests/support/testserver.h"
#include "tests/support/testsupport.h"

namespace {

using qv::Bstr;
using qv::ComPtr;
using qv::IListingsModule;
using qv::test::Reply;
using qv::test::TestServer;
namespace mt = qv::test::morvek;

const wchar_t kTokyo[] = L"samples/morvek/tokyo_day.html";

// The build entry of the radio module. It gives the DLL that is registered, its ProgID and the
// interface id asked of CoCreateInstance.
const qv::test::ExpectedBuild& Build() { return qv::test::ExpectedBuildNamed(L"qv_morvek_radio"); }

// Today's broadcast day by the module's rule: it begins at 05:00.
qv::LocalDateTime BroadcastDay(int days_ahead) {
  // Before 05:00 the clock still belongs to the previous broadcast day. For example, 03:00 on the
  // 16th gives 05:00 on the 15th, and days_ahead 1 then gives the 16th.
  qv::LocalDateTime day = qv::Now();
  if (day.hour < 5) day = qv::AddDays(day, -1);
  day = qv::AddDays(day, days_ahead);
  day.hour = 5, day.minute = 0, day.second = 0;
  return day;
}

std::wstring Path(int days_ahead, const std::wstring& area) {
  // FormatDate gives yyyy/mm/dd. Erasing index 7 before index 4 keeps the second index valid:
  // "2026/12/14" becomes "2026/1214" and then "20261214".
  std::wstring sdate = qv::FormatDate(BroadcastDay(days_ahead));
  sdate.erase(7, 1);
  sdate.erase(4, 1);
  return L"tv.php?mode=06&site=007&category=rn&sdate=" + sdate + L"&shour=05&lhour=24&area=" + area +
         L"&stationbar=7,13,18&template=program";
}

std::wstring Url(int days_ahead, const std::wstring& area) { return QV_MORVEK_SITE_ROOT + Path(days_ahead, area); }

std::string RequestLine(int days_ahead, const std::wstring& area) {
  return qv::test::ProxyRequestLine(Url(days_ahead, area));
}

// The DLL is registered once for the whole suite and unregistered after it. Each test gets a fresh
// temporary folder, option file, server and module instance.
class MorvekModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(qv::test::Regsvr32(Build(), false), 0u); }
  static void TearDownTestSuite() { EXPECT_EQ(qv::test::Regsvr32(Build(), true), 0u); }

  void SetUp() override {
    // The option file must exist in the current folder before the module's InitInstance, which
    // takes area 008 from it. The module fetches nothing until Make_NewsList.
    qv::test::WriteFileBytes(dir_.File(L"option_morvek_radio.ini"), qv::test::ToAnsi(L";008;東京"));
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(qv::test::ProgId(Build()).c_str(), &clsid), S_OK);
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, qv::test::ToGuid(Build().iid), module_.ReceiveVoid()),
        S_OK);
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(module_->InitInstance(Bstr(L"qv-morvek-test").get(), Bstr(server_.Proxy()).get(), 5000, 5000, 5000,
                                    nullptr, &ok),
              S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
  }

  bool Make(int16_t category) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(module_->Make_NewsList(category, &ok), S_OK);
    return ok == VARIANT_TRUE;
  }
  // Starts at -1 so that a call which leaves the out-value untouched shows up as a mismatch.
  int32_t Num(int16_t category) {
    LONG n = -1;
    EXPECT_EQ(module_->Get_NewsNum(category, &n), S_OK);
    return n;
  }
  // Get_NewsList; `null` tells whether the answer was no array at all.
  std::vector<std::wstring> List(int16_t category, bool* null = nullptr) {
    SAFEARRAY* raw = nullptr;
    EXPECT_EQ(module_->Get_NewsList(category, &raw), S_OK);
    qv::SafeArray array(raw);
    if (null) *null = raw == nullptr;
    if (!raw) return {};
    LONG lower = -1;
    std::vector<std::wstring> lines = qv::ReadBstrArray(raw, &lower);
    EXPECT_EQ(lower, 1);
    return lines;
  }
  // Calls Get_Title, Get_Date or Get_Contents through a member pointer, so one helper serves all
  // three getters that take a category and an index.
  std::wstring Text(HRESULT (STDMETHODCALLTYPE IListingsModule::*call)(SHORT, LONG, BSTR*), int16_t category,
                    int32_t idx) {
    Bstr text;
    EXPECT_EQ((module_.get()->*call)(category, idx, text.Receive()), S_OK);
    return text.str();
  }
  size_t Requests() { return server_.Requests().size(); }

  // Members are destroyed in reverse order. So module_ is released before the server stops and
  // before COM is uninitialised, and dir_ exists before cd_ enters it.
  qv::ScopedCoInit com_;
  qv::test::TempDir dir_;
  qv::test::ScopedCurrentDir cd_{dir_.path()};
  TestServer server_;
  ComPtr<IListingsModule> module_;
};

TEST_F(MorvekModuleTest, TodayAndTomorrowFromTheSamplePage) {
  server_.Route(Url(0, L"008"), Reply::File(kTokyo));
  server_.Route(Url(1, L"008"), Reply::File(kTokyo));
  const auto expected = mt::ReadExpected(kTokyo);

  ASSERT_TRUE(Make(1));
  auto seen = server_.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].line, RequestLine(0, L"008"));
  EXPECT_EQ(Num(1), static_cast<int32_t>(expected.size()));

  // The list follows the module's clock; a minute may turn meanwhile.
  const int32_t before = static_cast<int32_t>(qv::MinutesBetween(BroadcastDay(0), qv::Now()));
  const auto today = List(1);
  const int32_t after = static_cast<int32_t>(qv::MinutesBetween(BroadcastDay(0), qv::Now()));
  EXPECT_TRUE(today == mt::ListedAt(expected, before) || today == mt::ListedAt(expected, after));
  ASSERT_FALSE(today.empty());
  EXPECT_EQ(Num(1), static_cast<int32_t>(today.size()));
  EXPECT_EQ(Text(&IListingsModule::Get_Title, 1, 1), today[0]);
  const std::wstring start = Text(&IListingsModule::Get_Date, 1, 1);
  EXPECT_EQ(start.size(), 5u);
  EXPECT_NE(today[0].find(L" " + start), std::wstring::npos);
  EXPECT_EQ(Text(&IListingsModule::Get_Contents, 1, 1).substr(0, 2), L"\r\n");
  // Index 0 and one past the last line give an empty title and S_OK rather than a failure.
  EXPECT_EQ(Text(&IListingsModule::Get_Title, 1, 0), L"");
  EXPECT_EQ(Text(&IListingsModule::Get_Title, 1, static_cast<int32_t>(today.size()) + 1), L"");

  ASSERT_TRUE(Make(2));
  seen = server_.Requests();
  ASSERT_EQ(seen.size(), 2u);
  // Category 2 asks for the next broadcast day.
  EXPECT_EQ(seen[1].line, RequestLine(1, L"008"));
  EXPECT_EQ(List(2), mt::ListedAt(expected, -1));
  EXPECT_EQ(Num(2), static_cast<int32_t>(expected.size()));
  // The first programme of the sample page: its contents text as the host reads it.
  EXPECT_EQ(Text(&IListingsModule::Get_Date, 2, 1), L"05:00");
  const std::wstring contents = Text(&IListingsModule::Get_Contents, 2, 1);
  // Asked twice, the host gets the same contents text. The "・3" check shows that the dotted time
  // form of the sample page is not left in it.
  EXPECT_EQ(contents, Text(&IListingsModule::Get_Contents, 2, 1));
  EXPECT_EQ(contents.find(L"・3"), std::wstring::npos);

  // Both categories hold programmes: no further fetch.
  ASSERT_TRUE(Make(1));
  ASSERT_TRUE(Make(2));
  EXPECT_EQ(Requests(), 2u);
}

TEST_F(MorvekModuleTest, FailedFetchIsAnEmptyCategoryAndTriedAgain) {
  ASSERT_TRUE(Make(1));  // no route: 404
  // With no route every fetch gets 404, and the module tries three times before giving up.
  // Make_NewsList still answers true, and the category is left empty.
  EXPECT_EQ(Requests(), 3u);
  EXPECT_EQ(Num(1), 0);
  bool null = false;
  EXPECT_TRUE(List(1, &null).empty());
  // An empty category gives a null SAFEARRAY, not an empty array.
  EXPECT_TRUE(null);
  EXPECT_EQ(Text(&IListingsModule::Get_Title, 1, 1), L"");

  server_.Route(Url(0, L"008"), Reply::File(kTokyo));
  ASSERT_TRUE(Make(1));
  // The empty category is fetched again on the next Make: one more request.
  EXPECT_EQ(Requests(), 4u);
  EXPECT_GT(Num(1), 0);
}

TEST_F(MorvekModuleTest, ProgrammeTheGridNeverReachedFailsItsTitle) {
  server_.Route(Url(0, L"008"), Reply::File(L"tests/morvek/fixtures/short_grid.html"));
  // In this fixture the grid walk cannot reach the second programme. Its list line is empty, and
  // its title fails with error info set through the COM error object, while its start time is
  // still answered.
  ASSERT_TRUE(Make(1));
  EXPECT_EQ(Requests(), 3u);  // each attempt answered false
  const std::vector<std::wstring> expected = {L"一 05:00～ Ａ局 [ニュース]", L""};
  EXPECT_EQ(List(1), expected);
  Bstr title;
  EXPECT_TRUE(FAILED(module_->Get_Title(1, 2, title.Receive())));
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.Receive()), S_OK);
  Bstr description;
  info->GetDescription(description.Receive());
  EXPECT_FALSE(description.str().empty());
  EXPECT_EQ(Text(&IListingsModule::Get_Date, 1, 2), L"05:05");
  ASSERT_TRUE(Make(1));  // the records left count as fetched
  EXPECT_EQ(Requests(), 3u);
}

}  // namespace
