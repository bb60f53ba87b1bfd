// CHttp over the real WinInet against the loopback test server.
#include "module/transport/http.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>

#include "core/error.h"
#include "tests/support/testserver.h"
#include "tests/transport/hex.h"

namespace {

using qv::test::Hex;
using qv::test::Reply;
using qv::test::Str;
using qv::test::TestServer;

constexpr wchar_t kAgent[] = L"qv-transport-test/1.0";
// Routes are keyed by full URLs on this host, so the proxy request names it.
constexpr wchar_t kSite[] = L"http://tv.transport.example";

// 今日の番組表 as a page in EUC-JP, and the text it decodes to.
const std::string kEucPage = "<p>" + Hex("ba a3 c6 fc a4 ce c8 d6 c1 c8 c9 bd") + "</p>";
// A second encoding of the same page; NonEmptyOptionReturnsTheKeptBodyWithItsZero expects it to
// decode to kPageText as well.
const std::string kSjisPage = "<p>" + Hex("8d a1 93 fa 82 cc 94 d4 91 67 95 5c") + "</p>";
const std::wstring kPageText = L"<p>今日の番組表</p>";

using qv::test::Pattern;

class HttpTest : public ::testing::Test {
 protected:
  // All fetches go through the session's proxy; Get_Binary sends HTTP/1.1, as
  // RequestGoesThroughTheProxyWithTheExactUrl shows.
  void SetUp() override { http.InitInstance(kAgent, server.Proxy(), 5000, 5000, 5000); }
  std::wstring Url(const std::wstring& path) { return kSite + path; }
  // Routes `reply` at kSite + path and fetches that same URL, so a path may be routed again with a
  // new reply.
  std::string Fetch(const std::wstring& path, const Reply& reply) {
    server.Route(Url(path), reply);
    return Str(http.Get_Binary(Url(path)));
  }
  void ExpectIdle() {
    EXPECT_FALSE(http.IsDownloading());
    EXPECT_EQ(http.Get_Progress(), 0.0f);
  }

  TestServer server;
  qv::CHttp http;
};

TEST_F(HttpTest, BodyWithContentLength) {
  std::string body = Pattern(25000);
  EXPECT_TRUE(Fetch(L"/declared", Reply::Page(body)) == body);
  ExpectIdle();
}

TEST_F(HttpTest, BodyWithoutLengthPastTheFirstBufferComesBackWhole) {
  // 327670 exactly, one byte more, and well past it: without a length the buffer must grow and
  // still return every byte.
  for (size_t size : {327670u, 327671u, 400000u, 700000u}) {
    std::string body = Pattern(size);
    std::string got = Fetch(L"/nolength" + std::to_wstring(size), Reply::Page(body).WithoutLength());
    EXPECT_EQ(got.size(), size);
    EXPECT_TRUE(got == body) << size;
  }
}

TEST_F(HttpTest, ShortBodiesComeBackAtTheLengthReceived) {
  std::string body = Pattern(30000);
  // Declares 50000 but sends 30000; the next route cuts the connection after 12345 body bytes, and
  // exactly those come back.
  EXPECT_TRUE(Fetch(L"/shorter", Reply::Page(body).DeclaredLength("50000")) == body);
  EXPECT_TRUE(Fetch(L"/early", Reply::Page(body).CloseAfter(12345)) == body.substr(0, 12345));
  ExpectIdle();
}

TEST_F(HttpTest, DrippedBodyComesBackWhole) {
  std::string body = Pattern(20000);
  EXPECT_TRUE(Fetch(L"/drip", Reply::Page(body).Drip(3000, 20)) == body);
}

TEST_F(HttpTest, EmptyBodyGivesNothing) {
  EXPECT_EQ(Fetch(L"/empty", Reply::Page("")), "");
  std::wstring option;
  // An empty option makes Get_ fetch and convert; it sets the option to "s" even for an empty
  // page.
  EXPECT_EQ(http.Get_(Url(L"/empty"), option), L"");
  EXPECT_EQ(option, L"s");
}

TEST_F(HttpTest, ErrorStatusBodyIsReturnedLikeAPage) {
  EXPECT_EQ(Fetch(L"/missing", Reply::Page("<h1>gone</h1>").Status(404)), "<h1>gone</h1>");
  EXPECT_EQ(Fetch(L"/broken", Reply::Page("oops").Status(500)), "oops");
}

TEST_F(HttpTest, RedirectIsFollowed) {
  server.Route(Url(L"/target"), Reply::Page("arrived"));
  struct {
    const char* location;
    const char* body;
    // Compared as a prefix of the request after the redirect.
    const char* next;  // how the request after the redirect begins; none when the chain ends
  } rows[] = {
      {"http://tv.transport.example/target", "arrived", "GET http://tv.transport.example:80/target "},
      // Relative: from the URL the redirect came from.
      {"/target", "arrived", "GET http://tv.transport.example:80/target "},
      {"target", "arrived", "GET http://tv.transport.example:80/target "},
      {"https://secure.example/x", "", "CONNECT secure.example:443 "},  // the test server speaks no TLS
      // Sent, it would wrap around to port 80 and fetch /target.
      {"http://tv.transport.example:65616/target", "", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.location);
    // The session is shared by all rows, so earlier rows' requests are counted first: seen[before]
    // is /moved and seen[before + 1] the request it led to.
    size_t before = server.Requests().size();
    EXPECT_EQ(Fetch(L"/moved", Reply::Redirect(row.location)), row.body);
    auto seen = server.Requests();
    if (!row.next) {
      EXPECT_EQ(seen.size(), before + 1);
    } else {
      ASSERT_GE(seen.size(), before + 2);
      EXPECT_EQ(seen[before + 1].line.substr(0, std::strlen(row.next)), row.next);
    }
  }
}

TEST_F(HttpTest, UnreachableProxyFailsWithNothing) {
  qv::CHttp http2;
  // Port 1 refuses at once; both Get_Binary and Get_ give nothing and leave the object idle.
  http2.InitInstance(kAgent, L"127.0.0.1:1", 2000, 2000, 2000);
  std::wstring option;
  EXPECT_TRUE(http2.Get_Binary(Url(L"/x")).empty());
  EXPECT_EQ(http2.Get_(Url(L"/x"), option), L"");
  EXPECT_FALSE(http2.IsDownloading());
}

TEST_F(HttpTest, StalledServerGivesNothing) {
  // The server gives up after three seconds: Wine ignores the session's
  // time-outs, so this is the stalled request's end either way.
  std::wstring option;
  // A stall of 3000 ms stays within the 5000 ms time-outs set in SetUp.
  server.Route(Url(L"/stall"), Reply::Page("late").Stall(3000));
  EXPECT_EQ(http.Get_(Url(L"/stall"), option), L"");
  ExpectIdle();
}

TEST_F(HttpTest, RequestGoesThroughTheProxyWithTheExactUrl) {
  Fetch(L"/list.php?mode=06&area=008", Reply::Page("x"));
  auto seen = server.Requests(Url(L"/list.php"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].line, "GET http://tv.transport.example:80/list.php?mode=06&area=008 HTTP/1.1");
  EXPECT_EQ(seen[0].Header("User-Agent"), "qv-transport-test/1.0");
  EXPECT_EQ(seen[0].Header("Host"), "tv.transport.example");
}

TEST_F(HttpTest, GetConvertsThePageToText) {
  server.Route(Url(L"/euc"), Reply::Page(kEucPage));
  std::wstring option;
  EXPECT_EQ(http.Get_(Url(L"/euc"), option), kPageText);
  EXPECT_EQ(option, L"s");
}

TEST_F(HttpTest, NonEmptyOptionReturnsTheKeptBodyWithItsZero) {
  server.Route(Url(L"/sjis"), Reply::Page(kSjisPage));
  std::wstring option;
  EXPECT_EQ(http.Get_(Url(L"/sjis"), option), kPageText);
  // Read again without a request: the body with the zero byte the
  // conversion appended.
  EXPECT_EQ(http.Get_(Url(L"/sjis"), option), kPageText + std::wstring(1, L'\0'));
  EXPECT_EQ(option, L"s");
  EXPECT_EQ(server.Requests(Url(L"/sjis")).size(), 1u);
}

TEST(Http, NonEmptyOptionBeforeAnyFetchGivesNothing) {
  qv::CHttp http;
  std::wstring option = L"s";
  EXPECT_EQ(http.Get_(L"http://tv.transport.example/none", option), L"");
  EXPECT_EQ(option, L"s");
}

TEST(Http, IdleObjectReportsNoProgressAndCancelClosesNothing) {
  qv::CHttp http;
  EXPECT_EQ(http.Get_Progress(), 0.0f);
  EXPECT_FALSE(http.IsDownloading());
  http.Cancel();
  EXPECT_FALSE(http.IsDownloading());
}

TEST_F(HttpTest, NonNumericContentLengthIsAnError) {
  // A letter, trailing junk, and a number too large for 32 bits: each throws qv::Error and leaves
  // the object idle.
  for (const char* length : {"abc", "12x", "99999999999"}) {
    server.Route(Url(L"/badlength"), Reply::Page("body").DeclaredLength(length));
    std::wstring option;
    EXPECT_THROW(http.Get_(Url(L"/badlength"), option), qv::Error) << length;
    ExpectIdle();
  }
}

// The buffer is made at the declared length before any byte is read.
TEST_F(HttpTest, HugeDeclaredLengthFailsOn32BitAndReturnsTheBodyOn64Bit) {
  // The buffer would be 2000000000 bytes though only 4 are sent.
  server.Route(Url(L"/huge"), Reply::Page("tiny").DeclaredLength("2000000000"));
  if (sizeof(void*) == 4) {
    // A 32-bit process (2 GB of address space) cannot have the buffer: the
    // call fails as a whole.
    EXPECT_THROW(http.Get_Binary(Url(L"/huge")), std::bad_alloc);
  } else {
    EXPECT_EQ(Str(http.Get_Binary(Url(L"/huge"))), "tiny");
  }
  ExpectIdle();
}

// A window that runs code from the yield after each chunk.
class MessageWindow {
 public:
  // On a later test RegisterClassW fails because the class exists already, with the same Proc, so
  // window creation still works.
  explicit MessageWindow(std::function<void()> on_message) : on_message_(std::move(on_message)) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"qv_http_test";
    RegisterClassW(&wc);
    // HWND_MESSAGE makes a message-only window, which never shows but receives posted messages.
    hwnd_ = CreateWindowW(L"qv_http_test", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Set after creation; messages arriving before it find no pointer and go to DefWindowProcW.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~MessageWindow() { DestroyWindow(hwnd_); }
  void Post() { PostMessageW(hwnd_, WM_APP, 0, 0); }
  int count = 0;

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (m == WM_APP && self) {
      ++self->count;
      self->on_message_();
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  }
  HWND hwnd_;
  std::function<void()> on_message_;
};

// The posted message is handled during the first yield; inside it the object reports busy and the
// nested Get_Binary comes back empty, so the server sees one request.
TEST_F(HttpTest, PendingMessagesRunDuringTheDownload) {
  std::string body = Pattern(50000);
  server.Route(Url(L"/yield"), Reply::Page(body));
  bool busy_inside = false;
  std::vector<uint8_t> nested;
  MessageWindow window([&] {
    busy_inside = http.IsDownloading();
    nested = http.Get_Binary(Url(L"/yield"));  // refused while one runs
  });
  window.Post();
  EXPECT_TRUE(Str(http.Get_Binary(Url(L"/yield"))) == body);
  EXPECT_EQ(window.count, 1);
  EXPECT_TRUE(busy_inside);
  EXPECT_TRUE(nested.empty());
  EXPECT_EQ(server.Requests(Url(L"/yield")).size(), 1u);
}

// Cancel runs at the first yield while later 10240-byte pieces are still coming; the result is a
// true prefix of the body and the object ends idle.
TEST_F(HttpTest, CancelFromTheYieldEndsTheDownloadWithTheBytesSoFar) {
  std::string body = Pattern(200000);
  server.Route(Url(L"/cancel"), Reply::Page(body).Drip(10240, 30));
  MessageWindow window([&] { http.Cancel(); });
  window.Post();
  std::string got = Str(http.Get_Binary(Url(L"/cancel")));
  EXPECT_EQ(window.count, 1);
  EXPECT_LT(got.size(), body.size());
  EXPECT_TRUE(got == body.substr(0, got.size()));
  ExpectIdle();
}

}  // namespace
