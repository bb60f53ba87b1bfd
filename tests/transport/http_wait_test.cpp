// Servers that stall, redirect without end or drip, against CHttp over the
// real WinInet and the loopback test server.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/ole.h"
#include "module/transport/http.h"
#include "tests/support/testserver.h"
#include "tests/transport/hex.h"

namespace {

using qv::test::Pattern;
using qv::test::Reply;
using qv::test::Str;
using qv::test::TestServer;

constexpr wchar_t kAgent[] = L"qv-transport-test/1.0";

// Servers that stall, answer forever or drip: every request of the client
// ends within a bound set by the time-outs, with what it got so far, and a
// server that keeps sending is never cut off. The server holds each stalled
// connection far longer than the bound, so only the client's own limits can
// end the request in time.
constexpr int kTimeout = 500;                                         // each of connect, receive and send
constexpr int kServerHolds = 20000;                                   // how long a stalled server keeps still
constexpr auto kBound = std::chrono::milliseconds(4 * 3 * kTimeout);  // several connect + send + receive

enum class Request { kGetBinary, kGetBinary2, kPost };

struct Wait {
  const char* what;
  Reply reply;
  bool deaf;  // a connect to the server never completes
  std::string body;
  size_t requests;  // as the server saw them
  bool answered;    // the request was sent and answered: Get_Binary2 reports where it ended
};

const std::string kDripped = Pattern(20000);
const std::string kShort = Pattern(8000);

const Wait kWaits[] = {
    {"accepts, never answers", Reply::Page("late").Stall(kServerHolds), false, "", 1, false},
    {"headers, then silence", Reply::Page(kShort).CloseAfter(0).Hold(kServerHolds), false, "", 1, true},
    {"a short body, then silence", Reply::Page(kShort).CloseAfter(3000).Hold(kServerHolds), false,
     kShort.substr(0, 3000), 1, true},
    {"connect never completes", Reply::Page("never"), true, "", 0, false},
    {"redirects to itself forever", Reply::Redirect("http://tv.transport.example/wait"), false, "", 11, false},
    // 3 s of body in 1000-byte pieces, each well within the receive time-out.
    {"drips steadily", Reply::Page(kDripped).Drip(1000, 150), false, kDripped, 1, true},
};

TEST(HttpWaits, EveryRequestEndsWithinItsTimeOuts) {
  const wchar_t kUrl[] = L"http://tv.transport.example/wait";
  qv::ScopedCoInit com;  // Get_Binary2 splits its URL with a regular expression
  for (const Wait& w : kWaits) {
    for (Request r : {Request::kGetBinary, Request::kGetBinary2, Request::kPost}) {
      SCOPED_TRACE(std::string(w.what) + ", request " + std::to_string(static_cast<int>(r)));
      TestServer server;
      server.Route(kUrl, w.reply);
      std::wstring proxy = w.deaf ? L"127.0.0.1:" + std::to_wstring(server.DeafPort(kServerHolds)) : server.Proxy();
      qv::CHttp http;
      http.InitInstance(kAgent, proxy, kTimeout, kTimeout, kTimeout);
      auto start = std::chrono::steady_clock::now();
      std::string got;
      std::wstring location = L"as set";
      if (r == Request::kGetBinary) got = Str(http.Get_Binary(kUrl));
      if (r == Request::kGetBinary2) got = Str(http.Get_Binary2(kUrl, L"", location));
      if (r == Request::kPost) {
        std::wstring text = http.Post(L"tv.transport.example", L"/wait", L"", L"a=1");
        got = std::string(text.begin(), text.end());  // the patterns are ASCII
      }
      auto took = std::chrono::steady_clock::now() - start;
      EXPECT_TRUE(got == w.body) << got.size() << " bytes";
      EXPECT_EQ(server.Requests().size(), w.requests);
      if (r == Request::kGetBinary2) {
        EXPECT_EQ(location, w.answered ? std::wstring(kUrl) : L"as set");
      }
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
      if (w.body != kDripped) {
        EXPECT_LT(ms, kBound.count());
      }
      RecordProperty(std::string(w.what) + std::to_string(static_cast<int>(r)), std::to_string(ms));
      EXPECT_FALSE(http.IsDownloading());
    }
  }
}

}  // namespace
