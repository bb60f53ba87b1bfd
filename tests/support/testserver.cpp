/*
 * Client for a loopback HTTP control server whose port is read from a file in the build folder.
 * Each TestServer opens a session when constructed and receives its own port. It then installs
 * canned replies per URL, asks for deaf ports, and reads back the requests the server saw. It
 * deletes the session when destroyed. Call carries every control exchange: one HTTP/1.0 request
 * per connection, read until the server closes. Requests turns the length-prefixed log into
 * SeenRequest values with Parse.
 */
#include "tests/support/testserver.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cctype>
#include <stdexcept>

#include "tests/support/testsupport.h"

namespace qv::test {
namespace {

// Unlike the support Narrow, which substitutes '?', this one throws on any character at or above
// 0x80.
std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) {
    if (c >= 0x80) throw std::runtime_error("test server URLs are ASCII");
    s.push_back(static_cast<char>(c));
  }
  return s;
}

// Percent-encodes everything except letters, digits and "-._~"; for example, "/a b" gives
// "%2Fa%20b".
std::string Escape(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// std::stoi skips leading whitespace and stops at a trailing newline; text without a leading
// number throws, and Call turns that into "not running".
int ControlPort() {
  std::string text = ReadFileBytes(BuildPath(L"testserver\\port"));
  return std::stoi(text);
}

struct Winsock {
  Winsock() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
  }
  ~Winsock() { WSACleanup(); }
};

// One control request; returns the answer's body, throws on a status other
// than 200 or a broken exchange.
std::string Call(const std::string& method, const std::string& path, const std::vector<std::string>& headers = {},
                 const std::string& body = "") {
  // Because this is a static, WSAStartup runs once on the first call and WSACleanup runs at
  // program exit.
  static Winsock winsock;
  int port;
  try {
    port = ControlPort();
  } catch (const std::exception&) {
    throw std::runtime_error("the loopback test server is not running (FIXTURES httpserver)");
  }
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Content-Length is always sent, even as 0. Under HTTP/1.0 the server closes after answering,
  // which is what ends the receive loop below.
  std::string request = method + " " + path + " HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  for (const auto& h : headers) request += h + "\r\n";
  request += "\r\n" + body;
  std::string answer;
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  // send may write only part of the request, so the loop resumes from sent until everything is
  // written or a send fails.
  for (size_t sent = 0; ok && sent < request.size();) {
    int n = send(s, request.data() + sent, static_cast<int>(request.size() - sent), 0);
    ok = n > 0;
    sent += n > 0 ? static_cast<size_t>(n) : 0;
  }
  char buf[65536];
  for (int n; ok && (n = recv(s, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
  closesocket(s);
  size_t head_end = answer.find("\r\n\r\n");
  if (!ok || head_end == std::string::npos) throw std::runtime_error("test server control request failed");
  std::string result = answer.substr(head_end + 4);
  // Only an exact "HTTP/1.0 200 " status prefix counts as success; any other answer throws with
  // the body as its message.
  if (answer.compare(0, 13, "HTTP/1.0 200 ") != 0) throw std::runtime_error("test server: " + result);
  return result;
}

// ASCII case-insensitive comparison, used for header names.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The body is whatever follows the first blank line, or empty if there is none. The loop runs
// while at <= head.size(), so an empty head still yields one empty request line. After the last
// line, at becomes head.size()+2 and the loop stops.
SeenRequest Parse(const std::string& raw) {
  SeenRequest r;
  size_t head_end = raw.find("\r\n\r\n");
  std::string head = raw.substr(0, head_end);
  r.body = head_end == std::string::npos ? "" : raw.substr(head_end + 4);
  size_t at = 0;
  for (bool first = true; at <= head.size(); first = false) {
    size_t eol = head.find("\r\n", at);
    if (eol == std::string::npos) eol = head.size();
    std::string line = head.substr(at, eol - at);
    at = eol + 2;
    if (first) {
      r.line = line;
      size_t a = line.find(' '), b = line.rfind(' ');
      r.method = line.substr(0, a);
      // With a single space, a equals b, so only the method is set and target and version stay
      // empty.
      if (a != std::string::npos && b > a) {
        r.target = line.substr(a + 1, b - a - 1);
        r.version = line.substr(b + 1);
      }
    } else if (size_t colon = line.find(':'); colon != std::string::npos) {
      // Leading spaces after the colon are trimmed; for example, "Host:  x" gives ("Host", "x").
      // Lines without a colon are dropped.
      size_t v = line.find_first_not_of(' ', colon + 1);
      r.headers.emplace_back(line.substr(0, colon), v == std::string::npos ? "" : line.substr(v));
    }
  }
  return r;
}

}  // namespace

std::string ProxyRequestLine(const std::wstring& url) {
  const std::string u = Narrow(url);
  const size_t host = u.find("://");
  const size_t path = host == std::string::npos ? std::string::npos : u.find('/', host + 3);
  if (path == std::string::npos) throw std::runtime_error("not an http URL with a path: " + u);
  return "GET " + u.substr(0, path) + ":80" + u.substr(path) + " HTTP/1.1";
}

Reply Reply::File(const std::wstring& source_relative) { return Page(ReadFileBytes(SourcePath(source_relative))); }

std::string SeenRequest::Header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (SameName(n, name)) return v;
  return "";
}

bool SeenRequest::HasHeader(const std::string& name) const {
  for (const auto& h : headers)
    if (SameName(h.first, name)) return true;
  return false;
}

// The returned port is both the session's id in control paths and the port that Proxy and Url
// point at.
TestServer::TestServer() : port_(std::stoi(Call("POST", "/session"))) {}

TestServer::~TestServer() {
  try {
    Call("DELETE", "/session/" + std::to_string(port_));
  } catch (const std::exception&) {
    // The server may already be gone at the end of a run; nothing to undo.
  }
}

std::wstring TestServer::Proxy() const { return L"127.0.0.1:" + std::to_wstring(port_); }

std::wstring TestServer::Url(const std::wstring& path) const {
  return L"http://127.0.0.1:" + std::to_wstring(port_) + path;
}

// The reply travels as X- headers plus the request body. Optional fields are sent only when set:
// close_after >= 0, drip_bytes > 0, stall_ms > 0, hold_ms > 0. For example, 10 bytes every 50 ms
// gives "X-Drip: 10,50".
void TestServer::Route(const std::wstring& url, const Reply& reply) {
  std::vector<std::string> h = {"X-Url: " + Narrow(url), "X-Status: " + std::to_string(reply.status)};
  for (const auto& line : reply.headers) h.push_back("X-Header: " + line);
  if (!reply.content_length.empty()) h.push_back("X-Length: " + reply.content_length);
  if (reply.close_after >= 0) h.push_back("X-Close-After: " + std::to_string(reply.close_after));
  if (reply.abort) h.push_back("X-Abort: 1");
  if (reply.drip_bytes > 0)
    h.push_back("X-Drip: " + std::to_string(reply.drip_bytes) + "," + std::to_string(reply.drip_ms));
  if (reply.stall_ms > 0) h.push_back("X-Stall: " + std::to_string(reply.stall_ms));
  if (reply.hold_ms > 0) h.push_back("X-Hold: " + std::to_string(reply.hold_ms));
  Call("POST", "/session/" + std::to_string(port_) + "/route", h, reply.body);
}

int TestServer::DeafPort(int hold_ms) const {
  return std::stoi(Call("POST", "/session/" + std::to_string(port_) + "/deaf?ms=" + std::to_string(hold_ms)));
}

// Each log record is a decimal byte count, a newline, then that many raw request bytes; for
// example, "5\nabcde" is one request. Parsing stops when no further newline is found.
std::vector<SeenRequest> TestServer::Requests(const std::wstring& url_prefix) const {
  std::string log = Call("GET", "/session/" + std::to_string(port_) + "/log?prefix=" + Escape(Narrow(url_prefix)));
  std::vector<SeenRequest> seen;
  for (size_t at = 0; at < log.size();) {
    size_t nl = log.find('\n', at);
    if (nl == std::string::npos) break;
    size_t n = std::stoul(log.substr(at, nl - at));
    seen.push_back(Parse(log.substr(nl + 1, n)));
    at = nl + 1 + n;
  }
  return seen;
}

}  // namespace qv::test
