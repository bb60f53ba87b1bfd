// CHttp's requests with a referrer, local files, UTF-8 pages and POST, over
// the real WinInet against the loopback test server.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/ole.h"
#include "module/transport/http.h"
#include "tests/support/testserver.h"
#include "tests/support/testsupport.h"
#include "tests/transport/hex.h"

namespace {

using qv::test::Hex;
using qv::test::Reply;
using qv::test::Str;
using qv::test::TestServer;

using qv::test::Pattern;

// Runs `on_message` for every message the yield after a read takes from the
// queue (a hook sees thread messages too, which no window procedure does).
class MessageHook {
 public:
  // The callback lives in the static `current_`, so only one hook may be active at a time; the
  // hook watches this thread's queue only.
  explicit MessageHook(std::function<void(const MSG&)> on_message) {
    current_ = std::move(on_message);
    hook_ = SetWindowsHookExW(WH_GETMESSAGE, Proc, nullptr, GetCurrentThreadId());
  }
  // Unhooks before clearing the callback, then drains the queue so a leftover WM_QUIT or WM_APP
  // message cannot reach the next test's yield.
  ~MessageHook() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

 private:
  static LRESULT CALLBACK Proc(int code, WPARAM w, LPARAM l) {
    // Only messages being removed count, so a message that is merely peeked is not reported twice.
    if (code >= 0 && w == PM_REMOVE && current_) current_(*reinterpret_cast<MSG*>(l));
    return CallNextHookEx(nullptr, code, w, l);
  }
  static inline std::function<void(const MSG&)> current_;
  HHOOK hook_;
};

// Members are built in declaration order: COM first, then the session, then the CHttp, which is
// therefore destroyed before the server session closes.
class Http2Test : public ::testing::Test {
 protected:
  // Every request goes through this session's proxy port, with 5-second time-outs.
  void SetUp() override { http.InitInstance(L"qv-test", server.Proxy(), 5000, 5000, 5000); }
  std::string Get(const std::wstring& url, const std::wstring& referer = L"") {
    return Str(http.Get_Binary2(url, referer, location));
  }
  void ExpectIdle() {
    EXPECT_FALSE(http.IsDownloading());
    EXPECT_EQ(http.Get_Progress(), 0.0f);
  }

  qv::ScopedCoInit com;
  TestServer server;
  qv::CHttp http;
  // Starts with a marker so a test can tell whether a call wrote the location.
  std::wstring location = L"as set";
};

// The scheme is upper case and the URL carries a fragment: the request line drops "#top", the
// returned location keeps it, and Get_Binary2 speaks HTTP/1.0.
TEST_F(Http2Test, SplitsTheUrlAndSendsAnHttp10GetWithTheReferrer) {
  server.Route(L"http://server.example:81/a/b?c=d", Reply::Page("page"));
  EXPECT_EQ(Get(L"HTTP://server.example:81/a/b?c=d#top", L"http://from.example/list"), "page");
  EXPECT_EQ(location, L"http://server.example:81/a/b?c=d#top");
  auto seen = server.Requests(L"http://server.example:81/");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].line, "GET http://server.example:81/a/b?c=d HTTP/1.0");
  EXPECT_EQ(seen[0].Header("Referer"), "http://from.example/list");
  EXPECT_EQ(seen[0].Header("User-Agent"), "qv-test");
  ExpectIdle();
}

TEST_F(Http2Test, DefaultPortsAndObjects) {
  server.Route(L"/", Reply::Page("root"));
  server.Route(L"/x", Reply::Page("x"));
  struct {
    const wchar_t* url;
    const char* line;
  } cases[] = {
      {L"http://server.example", "GET http://server.example:80/ HTTP/1.0"},          // no path: the root
      {L"http://server.example:0/x", "GET http://server.example:80/x HTTP/1.0"},     // port 0: the default
      {L"gopher://server.example/x", "GET http://server.example:80/x HTTP/1.0"},     // unknown scheme: HTTP, 80
      {L"http://server.example:443/x", "GET http://server.example:443/x HTTP/1.0"},  // no TLS for http
  };
  // Each case gets its own session and CHttp, so Requests() holds exactly that case's one request.
  for (auto& c : cases) {
    TestServer s;
    qv::CHttp h;
    h.InitInstance(L"qv-test", s.Proxy(), 5000, 5000, 5000);
    s.Route(L"/", Reply::Page("root"));
    s.Route(L"/x", Reply::Page("x"));
    std::wstring loc;
    EXPECT_FALSE(h.Get_Binary2(c.url, L"", loc).empty()) << c.url;
    auto seen = s.Requests();
    ASSERT_EQ(seen.size(), 1u) << c.url;
    EXPECT_EQ(seen[0].line, c.line);
    EXPECT_FALSE(seen[0].HasHeader("Referer")) << "an empty referrer sends none";
    EXPECT_EQ(seen[0].Header("Pragma"), "no-cache") << c.url;
  }
}

// TLS goes through the proxy as a CONNECT tunnel; the handshake then fails, so the body is empty
// and only the last request line is checked.
TEST_F(Http2Test, SecureSchemesGoTo443WithTls) {
  // The last one is a redirect from plain HTTP to https.
  for (const wchar_t* url :
       {L"https://secure.example/x", L"SHTTP://secure.example/x", L"http://site.example/to-secure"}) {
    TestServer s;
    qv::CHttp h;
    h.InitInstance(L"qv-test", s.Proxy(), 5000, 5000, 5000);
    s.Route(L"http://site.example/to-secure", Reply::Redirect("https://secure.example/x"));
    std::wstring loc = L"as set";
    EXPECT_TRUE(h.Get_Binary2(url, L"", loc).empty());  // the test server speaks no TLS
    auto seen = s.Requests();
    ASSERT_FALSE(seen.empty()) << url;
    // 27 is the length of "CONNECT secure.example:443 ".
    EXPECT_EQ(seen.back().line.substr(0, 27), "CONNECT secure.example:443 ") << url;
  }
}

TEST_F(Http2Test, RefusedUrlsSendNothing) {
  // 65616 is 65536 + 80; both URLs are rejected before any connection, so the location keeps its
  // marker and the server sees nothing.
  for (const wchar_t* url : {L"ftp://server.example/x", L"http://server.example:65616/x"}) {
    EXPECT_TRUE(Get(url).empty()) << url;
    EXPECT_EQ(location, L"as set");
  }
  EXPECT_TRUE(server.Requests().empty());
}

// A redirect to an address that would be refused as the first URL ends the
// chain after the redirect itself: nothing is fetched from the new address,
// which, sent over HTTP, would be http://site.example/x (port 65616 wraps
// around to 80).
TEST_F(Http2Test, RedirectToARefusedAddressEndsTheChain) {
  // The redirect itself is the one request counted; the route for /x is there to show that nothing
  // reaches it.
  for (const char* target : {"ftp://site.example/x", "http://site.example:65616/x"}) {
    SCOPED_TRACE(target);
    TestServer s;
    qv::CHttp h;
    h.InitInstance(L"qv-test", s.Proxy(), 5000, 5000, 5000);
    s.Route(L"http://site.example/moved", Reply::Redirect(target));
    s.Route(L"http://site.example/x", Reply::Page("fetched"));
    std::wstring loc;
    EXPECT_TRUE(h.Get_Binary2(L"http://site.example/moved", L"", loc).empty());
    EXPECT_EQ(s.Requests().size(), 1u);
    EXPECT_TRUE(s.Requests(L"http://site.example/x").empty());
  }
}

// The third hop's relative "end?z=1" resolves against /a/r3 to /a/end?z=1, and the first URL's
// fragment is carried onto the final location.
TEST_F(Http2Test, RedirectChainReportsWhereItEnded) {
  server.Route(L"http://site.example/r1", Reply::Redirect("http://site.example/r2"));
  server.Route(L"http://site.example/r2", Reply::Redirect("http://other.example/a/r3", 301));
  server.Route(L"http://other.example/a/r3", Reply::Redirect("end?z=1"));  // relative to /a/r3
  server.Route(L"http://other.example/a/end?z=1", Reply::Page("the end"));
  EXPECT_EQ(Get(L"http://site.example/r1#frag"), "the end");
  EXPECT_EQ(location, L"http://other.example/a/end?z=1#frag");
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& r : seen) EXPECT_EQ(r.Header("Pragma"), "no-cache") << r.line;
}

TEST_F(Http2Test, DeclaredLengthsAndNone) {
  // 25000 = 2 × 10240 + 4520; `big` reaches past 327670 bytes so a body without a length needs
  // more than that much room.
  std::string body = Pattern(25000);  // between two and three reads of 10240
  std::string big = Pattern(327670 + 5000);
  server.Route(L"http://site.example/declared", Reply::Page(body));
  // Declares 40000 but sends 25000: the body comes back at the length received. "-1" and "lots"
  // below are expected to give the whole body too.
  server.Route(L"http://site.example/shorter", Reply::Page(body).DeclaredLength("40000"));
  server.Route(L"http://site.example/none", Reply::Page(big).WithoutLength());
  server.Route(L"http://site.example/minus", Reply::Page(body).DeclaredLength("-1"));
  server.Route(L"http://site.example/text", Reply::Page(body).DeclaredLength("lots"));
  EXPECT_TRUE(Get(L"http://site.example/declared") == body);
  EXPECT_TRUE(Get(L"http://site.example/shorter") == body);
  EXPECT_TRUE(Get(L"http://site.example/none") == big);
  EXPECT_TRUE(Get(L"http://site.example/minus") == body);
  EXPECT_TRUE(Get(L"http://site.example/text") == body);
  ExpectIdle();
}

// The yield after each read meets a pending quit request once and puts it
// back, so a hook that watches for it sees every read and its progress.
TEST_F(Http2Test, DeclaredLengthIsReadInChunksAndNoFurther) {
  std::string body = Pattern(25000);
  server.Route(L"http://site.example/chunks", Reply::Page(body));
  std::vector<float> progress;
  std::string got;
  {
    MessageHook hook([&](const MSG& m) {
      if (m.message == WM_QUIT) progress.push_back(http.Get_Progress());
    });
    // Sets the quit flag; the hook records progress each time the yield removes WM_QUIT, giving
    // 10240/25000 = 0.4096, 20480/25000 = 0.8192 and then 1.0 after the last 4520 bytes. Exactly
    // three entries show no read past the declared length.
    PostQuitMessage(0);
    got = Get(L"http://site.example/chunks");
  }
  EXPECT_TRUE(got == body);
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_FLOAT_EQ(progress[0], 10240.0f / 25000.0f);
  EXPECT_FLOAT_EQ(progress[1], 20480.0f / 25000.0f);
  EXPECT_FLOAT_EQ(progress[2], 1.0f);
}

TEST_F(Http2Test, FailedConnectLeavesTheLocationAsSet) {
  qv::CHttp h;
  // Nothing listens on loopback port 1, so the connect is refused; shorter time-outs keep the test
  // quick.
  h.InitInstance(L"qv-test", L"127.0.0.1:1", 2000, 2000, 2000);
  EXPECT_TRUE(h.Get_Binary2(L"http://site.example/x", L"", location).empty());
  EXPECT_EQ(location, L"as set");
  EXPECT_FALSE(h.IsDownloading());
}

// The body arrives in 10240-byte pieces 30 ms apart, so the download is still running when the
// posted message triggers Cancel from the first yield.
TEST_F(Http2Test, CancelFromTheYieldClosesEachHandleOnce) {
  std::string body = Pattern(200000);
  server.Route(L"http://site.example/slow", Reply::Page(body).Drip(10240, 30));
  std::string got;
  {
    MessageHook hook([&](const MSG& m) {
      if (m.message == WM_APP + 7) http.Cancel();
    });
    PostThreadMessageW(GetCurrentThreadId(), WM_APP + 7, 0, 0);
    got = Get(L"http://site.example/slow");
  }
  EXPECT_LT(got.size(), body.size());
  EXPECT_TRUE(got == body.substr(0, got.size()));
  // The location was written because the request was made before the cancel.
  EXPECT_NE(location, L"as set");
  ExpectIdle();
  // A second Cancel finds no handles, and the same object then fetches all 200000 bytes.
  http.Cancel();  // nothing left to close
  EXPECT_TRUE(Get(L"http://site.example/slow").size() == body.size()) << "the object works on afterwards";
}

// "file" URLs read ordinary files only, byte for byte.
TEST_F(Http2Test, LocalFiles) {
  qv::test::TempDir dir;
  // Bytes that a text conversion would alter (zero, CR LF, high bytes), to show file reads return
  // them unchanged.
  std::string bytes = Hex("00 01 fe ff 0d 0a 82 a0");
  qv::test::WriteFileBytes(dir.File(L"page.bin"), bytes);
  qv::test::WriteFileBytes(dir.File(L"a#b.txt"), "hash");
  qv::test::WriteFileBytes(dir.File(L"empty.txt"), "");
  qv::test::WriteFileBytes(dir.File(L"hidden.txt"), "secret");
  SetFileAttributesW(dir.File(L"hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  qv::test::WriteFileBytes(dir.File(L"system.txt"), "system");
  ASSERT_TRUE(SetFileAttributesW(dir.File(L"system.txt").c_str(), FILE_ATTRIBUTE_SYSTEM));
  CreateDirectoryW(dir.File(L"folder").c_str(), nullptr);
  std::wstring base = L"file:///" + dir.path();
  for (auto& c : base)
    if (c == L'\\') c = L'/';
  EXPECT_EQ(Get(base + L"/page.bin"), bytes);
  // '#' stays part of the file name here rather than starting a fragment.
  EXPECT_EQ(Get(base + L"/a#b.txt"), "hash");
  EXPECT_EQ(Get(L"FILE:///" + base.substr(8) + L"/page.bin"), bytes);
  // An empty file, a missing one, a folder and hidden or system files all give an empty result.
  for (const wchar_t* name : {L"/empty.txt", L"/missing.txt", L"/folder", L"/hidden.txt", L"/system.txt"})
    EXPECT_EQ(Get(base + name), "") << name;
  EXPECT_EQ(location, L"as set");
  EXPECT_TRUE(server.Requests().empty());
  ExpectIdle();
}

TEST_F(Http2Test, Get2DecodesUtf8PagesAsUtf8AndOthersThroughNkf) {
  // UTF-8 bytes whose decoding the test states below.
  server.Route(L"http://site.example/utf8", Reply::Page("<p>" + Hex("e4 bb 8a e6 97 a5 e3 81 ae") + "</p>"));
  server.Route(L"http://site.example/ascii", Reply::Page("<p>plain</p>"));
  std::wstring option;
  EXPECT_EQ(http.Get2(L"http://site.example/utf8", L"", location, option), L"<p>今日の</p>");
  EXPECT_EQ(option, L"s");
  // Kept as fetched: no zero byte appended on the UTF-8 road.
  EXPECT_NE(http.Get2(L"http://site.example/utf8", L"", location, option).back(), L'\0');

  option.clear();
  EXPECT_EQ(http.Get2(L"http://site.example/ascii", L"", location, option), L"<p>plain</p>");
  EXPECT_EQ(option, L"s");
  // The ASCII page takes the nkf road, so the kept body ends in the appended zero: 12 characters
  // plus 1 gives 13, and only one request reached the server.
  EXPECT_EQ(http.Get2(L"http://site.example/ascii", L"", location, option), std::wstring(L"<p>plain</p>\0", 13));
  EXPECT_EQ(server.Requests(L"http://site.example/ascii").size(), 1u);
}

// Only the first 10240 bytes decide: a page whose second UTF-8 character
// ends on the window's last byte is read as UTF-8, one a byte later takes
// the nkf road, which leaves the zero byte it appends in the kept body.
TEST_F(Http2Test, Get2TestsTheFirst10240BytesForUtf8) {
  // 10234 + 6 = 10240, so the second character ends on the window's last byte; with 10235 it ends
  // on byte 10241, outside the window.
  const std::string kanji = Hex("e6 97 a5 e6 9c ac");  // 日本
  const struct {
    size_t ascii;  // bytes before the kanji
    bool utf8;
  } rows[] = {{10234, true}, {10235, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ascii);
    server.Route(L"http://site.example/window", Reply::Page(std::string(row.ascii, 'x') + kanji + "."));
    std::wstring option;
    std::wstring text = http.Get2(L"http://site.example/window", L"", location, option);
    // Only the UTF-8 row's decoded text is checked; for both rows the trailing zero of the kept
    // body tells which road was taken.
    if (row.utf8) {
      EXPECT_EQ(text, std::wstring(row.ascii, L'x') + L"日本.");
    }
    std::wstring kept = http.Get2(L"http://site.example/window", L"", location, option);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back() == L'\0', !row.utf8);
  }
}

// One request at a time: a request made from the yield of a running one
// finds the object busy and fails like one that could not be made, and the
// running one goes on undisturbed.
TEST_F(Http2Test, RequestsFromTheYieldAreRefused) {
  std::string body = Pattern(50000);
  server.Route(L"http://site.example/outer", Reply::Page(body));
  server.Route(L"http://site.example/inner", Reply::Page("inner"));
  // Covers the three request methods; each is made from inside the outer download's yield.
  const std::function<bool()> nested[] = {
      [&] { return http.Get_Binary(L"http://site.example/inner").empty(); },
      [&] {
        std::wstring loc;
        return http.Get_Binary2(L"http://site.example/inner", L"", loc).empty();
      },
      [&] { return http.Post(L"site.example", L"/inner", L"", L"a=1").empty(); },
  };
  for (size_t i = 0; i < std::size(nested); ++i) {
    SCOPED_TRACE(i);
    int calls = 0;
    bool refused = false;
    std::string got;
    {
      MessageHook hook([&](const MSG& m) {
        // The comma lets one statement both count the call and record whether the nested request
        // came back empty.
        if (m.message == WM_APP + 8) ++calls, refused = nested[i]();
      });
      PostThreadMessageW(GetCurrentThreadId(), WM_APP + 8, 0, 0);
      got = Get(L"http://site.example/outer");
    }
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(got == body);
  }
  // No nested request was ever sent: each was refused before touching the network.
  EXPECT_TRUE(server.Requests(L"http://site.example/inner").empty());
  ExpectIdle();
}

TEST_F(Http2Test, PostSendsTheFormInTheAnsiCodePage) {
  server.Route(L"http://form.example/post.cgi", Reply::Page(Hex("8e f3 95 74 82 b5 82 dc 82 b5 82 bd")));
  // The reply bytes are in the ANSI code page and must decode to the expected text; Post takes the
  // host and the path separately.
  EXPECT_EQ(http.Post(L"form.example", L"/post.cgi", L"http://form.example/", L"a=1&b=2"), L"受付しました");
  EXPECT_EQ(http.Post(L"form.example", L"/post.cgi", L"", L"q=番組"), L"受付しました");
  auto seen = server.Requests(L"http://form.example/post.cgi");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].line, "POST http://form.example:80/post.cgi HTTP/1.0");
  EXPECT_EQ(seen[0].body, "a=1&b=2");
  // 7 is the byte length of "a=1&b=2"; no Content-Type header is added.
  EXPECT_EQ(seen[0].Header("Content-Length"), "7");
  EXPECT_EQ(seen[0].Header("Referer"), "http://form.example/");
  EXPECT_FALSE(seen[0].HasHeader("Content-Type"));
  // The non-ASCII part of the form is sent as code-page bytes.
  EXPECT_EQ(seen[1].body, "q=" + Hex("94 d4 91 67"));
  ExpectIdle();
}

TEST_F(Http2Test, PostFollowsARedirectAsItsStatusSays) {
  struct Row {
    int status;
    const char* verb;  // of the request to the new address
    const char* body;
  };
  // 301, 302 and 303 fetch the new address, as browsers do; 307 and 308
  // send the form there again.
  const Row rows[] = {
      {301, "GET", ""}, {302, "GET", ""}, {303, "GET", ""}, {307, "POST", "a=1&b=2"}, {308, "POST", "a=1&b=2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    const std::string n = std::to_string(row.status);
    // A path of its own per status, so each Requests() call below sees only this row's requests.
    const std::wstring post = L"/post" + std::to_wstring(row.status);
    const std::wstring landing = L"http://form.example/landed" + std::to_wstring(row.status);
    server.Route(L"http://form.example" + post, Reply::Redirect("http://form.example/landed" + n, row.status));
    server.Route(landing, Reply::Page("landed"));
    EXPECT_EQ(http.Post(L"form.example", post, L"", L"a=1&b=2"), L"landed");
    auto posted = server.Requests(L"http://form.example" + post);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].body, "a=1&b=2");
    auto landed = server.Requests(landing);
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].line, std::string(row.verb) + " http://form.example:80/landed" + n + " HTTP/1.0");
    EXPECT_EQ(landed[0].body, row.body);
    // Content-Length is checked only where the form is sent again.
    if (*row.body) {
      EXPECT_EQ(landed[0].Header("Content-Length"), std::to_string(std::strlen(row.body)));
    }
  }
  ExpectIdle();
}

TEST_F(Http2Test, PostFailuresGiveNothingOrThrow) {
  qv::CHttp h;
  h.InitInstance(L"qv-test", L"127.0.0.1:1", 2000, 2000, 2000);
  EXPECT_EQ(h.Post(L"form.example", L"/x", L"", L"a=1"), L"");
  server.Route(L"http://form.example/bad", Reply::Page("x").DeclaredLength("abc"));
  // Unlike Get_Binary2's "lots" above, a non-numeric length makes Post throw.
  EXPECT_ANY_THROW(http.Post(L"form.example", L"/bad", L"", L"a=1"));
  ExpectIdle();
}

}  // namespace
