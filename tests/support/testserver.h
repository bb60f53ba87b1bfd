// The loopback HTTP test server, from a test's side.
//
// One server runs for the whole ctest run (fixture "httpserver": give
// qv_add_test `FIXTURES httpserver`). Each TestServer object opens a session
// of its own on it: a fresh port on 127.0.0.1 with its own routes and its
// own request log, closed when the object goes. Tests running side by side
// therefore never see each other's pages or requests, even for one URL.
//
//   qv::test::TestServer server;
//   server.Route(L"http://listings.example/tv.php?x=1", qv::test::Reply::File(L"tests/morvek/pages/a.html"));
//   http.InitInstance(L"agent", server.Proxy(), 5000, 5000, 5000);
//   ... fetch http://listings.example/tv.php?x=1 ...
//   auto seen = server.Requests(L"http://listings.example/");
//   EXPECT_EQ(seen.at(0).line, "GET http://listings.example:80/tv.php?x=1 HTTP/1.1");
//
// A session port is both a forward proxy (WinInet given Proxy() sends the
// absolute URL, with the port) and an origin server (Url() names a path on
// it directly). A route URL matches however the request names it; a route
// that starts with "/" matches that path and query on every host. A request
// without a route gets 404 "no route for ...".
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

// What the server answers for one URL. Made by Page, File or Redirect and
// changed by the chained setters:
//   Reply::Page("abc").Status(500).WithoutLength()
struct Reply {
  std::string body;
  int status = 200;
  std::vector<std::string> headers;  // "Name: value" lines added to the answer
  std::string content_length;        // "" = the body's length; "none" = no header; else sent as is
  long close_after = -1;             // close the connection after this many body bytes
  bool abort = false;                // close with a reset instead of an orderly close
  int drip_bytes = 0, drip_ms = 0;   // send the body in pieces, pausing between them
  int stall_ms = 0;                  // wait this long, then close without answering
  int hold_ms = 0;                   // keep the connection open and silent this long after sending

  static Reply Page(std::string body) {
    Reply r;
    r.body = std::move(body);
    return r;
  }
  // A file below the source folder, e.g. L"tests/transport/pages/a.html".
  static Reply File(const std::wstring& source_relative);
  static Reply Redirect(const std::string& location, int status = 302) {
    return Page("").Status(status).Header("Location: " + location);
  }

  Reply& Status(int s) { return status = s, *this; }
  Reply& Header(const std::string& line) { return headers.push_back(line), *this; }
  Reply& WithoutLength() { return content_length = "none", *this; }
  Reply& DeclaredLength(const std::string& text) { return content_length = text, *this; }
  Reply& CloseAfter(long bytes) { return close_after = bytes, *this; }
  Reply& Abort() { return abort = true, *this; }
  Reply& Drip(int bytes, int ms) { return drip_bytes = bytes, drip_ms = ms, *this; }
  Reply& Stall(int ms) { return stall_ms = ms, *this; }
  // With CloseAfter: the headers and that much of the body, then silence.
  Reply& Hold(int ms) { return hold_ms = ms, *this; }
};

// One request as the server received it.
struct SeenRequest {
  std::string line;  // "GET http://host.example:80/path?q HTTP/1.1"
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, as sent
  std::string body;
  // The first header of that name (any case), "" when there is none.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

// The request line that WinInet sends a proxy for a GET of `url`, an
// http URL without a port: the absolute URL with the default port written
// out ("GET http://host.example:80/path?q HTTP/1.1").
std::string ProxyRequestLine(const std::wstring& url);

class TestServer {
 public:
  // Opens a session; throws std::runtime_error when the server is not
  // running (the test lacks FIXTURES httpserver).
  TestServer();
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int Port() const { return port_; }
  // L"127.0.0.1:PORT", for CHttp's proxy setting.
  std::wstring Proxy() const;
  // L"http://127.0.0.1:PORT" + path, for requests straight to the session.
  std::wstring Url(const std::wstring& path) const;

  void Route(const std::wstring& url, const Reply& reply);
  // The session's requests whose URL begins with `url_prefix` (all when
  // empty), oldest first. The URL is compared without a default port, with
  // the host in lower case.
  std::vector<SeenRequest> Requests(const std::wstring& url_prefix = L"") const;
  // A further port of 127.0.0.1 on which a connect neither completes nor is
  // refused, for `hold_ms`; then it refuses.
  int DeafPort(int hold_ms) const;

 private:
  int port_ = 0;
};

}  // namespace qv::test
