#include "module/transport/http.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "core/ansi.h"
#include "core/error.h"
#include "core/regexp.h"
#include "core/unique_handle.h"
#include "module/transport/body_buffer.h"
#include "module/transport/bounded_call.h"
#include "module/transport/nkf.h"
#include "module/transport/utf8.h"

namespace qv {
namespace {

// A body without a declared length starts in a buffer of this size and grows
// by as much at a time (ten bytes short of 320 KiB, not 327680).
constexpr int32_t kBufferStep = 327670;
constexpr int32_t kReadChunk = 10240;

// Lets the host's window messages run between chunks, so its window stays
// alive during a download. A quit request is put back for the host's own
// message loop.
void YieldToWindowMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The Content-Length text as a 32-bit signed number: blanks around an
// optional sign and decimal digits. Anything else is no number.
int32_t ToInt32(const std::string& text) {
  size_t i = 0, n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  size_t digits = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{INT32_MAX} + 1) throw Error(DISP_E_OVERFLOW, L"Content-Length is out of range");
  }
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (digits == 0 || i != n) throw Error(DISP_E_TYPEMISMATCH, L"Content-Length is not a number");
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) throw Error(DISP_E_OVERFLOW, L"Content-Length is out of range");
  return static_cast<int32_t>(value);
}

// The parts of a URL as Get_Binary2 splits it; a URL that does not match
// leaves the whole URL in every text part.
constexpr wchar_t kUrlPattern[] = L"^([a-z]+):/{2,}([^/:]+)(:[0-9]+){0,1}(/?[^#]*)(#?.*)$";

struct UrlParts {
  std::wstring scheme, host, object, fragment;
  int64_t port = 0;  // 0 when the URL names none; may exceed 65535
};

UrlParts SplitUrl(const std::wstring& url) {
  CRegExp re;
  re.SetPattern(kUrlPattern);
  re.SetIgnoreCase(true);
  re.SetGlobal(false);
  UrlParts u;
  u.scheme = re.Replace(url, L"$1");
  for (auto& c : u.scheme)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  u.host = re.Replace(url, L"$2");
  std::wstring port = re.Replace(url, L"$3");
  u.object = re.Replace(url, L"$4");
  u.fragment = re.Replace(url, L"$5");
  // Digits after the ":"; anything else, or too many digits for any port,
  // leaves 0.
  if (port.size() >= 2 && port.size() <= 12 && port[0] == L':' &&
      port.find_first_not_of(L"0123456789", 1) == std::wstring::npos)
    u.port = std::stoll(port.substr(1));
  return u;
}

// The bytes of an ordinary file (not a folder, hidden or system file);
// empty when there is none or it cannot be read whole.
std::vector<uint8_t> ReadOrdinaryFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
    return {};
  FileHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  std::vector<uint8_t> bytes;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(file.get(), &size) && size.QuadPart <= INT32_MAX;
  try {
    if (ok) bytes.resize(static_cast<size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  DWORD got = 0;
  if (ok && !bytes.empty())
    ok = ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size();
  if (!ok) bytes.clear();
  return bytes;
}

bool IsSecure(const UrlParts& u) { return u.scheme == L"https" || u.scheme == L"shttp"; }

// The port a request to `u` connects to; the URL's own one when it names
// one (at most 65535, which the callers have checked).
INTERNET_PORT PortOf(const UrlParts& u) {
  return static_cast<INTERNET_PORT>(u.port != 0 ? u.port : IsSecure(u) ? 443 : 80);
}

// The parts of a redirect's target; nothing when it is no HTTP address or
// names a port that would wrap around, which fails the request.
std::optional<UrlParts> RedirectTarget(const std::string& url) {
  UrlParts u = SplitUrl(FromAnsi(reinterpret_cast<const uint8_t*>(url.data()), url.size()));
  if ((u.scheme != L"http" && !IsSecure(u)) || u.port > 65535) return std::nullopt;
  return u;
}

// The same rule for the redirects of Get_Binary, which go to
// InternetOpenUrlA (an http or https address there). WinInet's own split of
// the URL finds the scheme and where the port is written, so the test needs
// no regular expression, and no COM, on the calling thread.
bool IsFollowable(const std::string& url) {
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = 1;  // asks for a pointer into `url`
  if (!InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) || !parts.lpszHostName) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  const char* at = parts.lpszHostName + parts.dwHostNameLength;
  if (*at != ':') return true;
  int64_t port = 0;
  for (++at; *at >= '0' && *at <= '9' && port <= 65535; ++at) port = port * 10 + (*at - '0');
  return port <= 65535;
}

// Redirects are followed here, not by WinInet: Wine's WinInet follows them
// without end (a page that redirects to itself held a request for good).
// Ten hops, as many HTTP clients allow; one more fails the request like one
// that got no page.
constexpr int kMaxRedirects = 10;

struct Timeouts {
  int32_t connect, receive, send;
};

// The host's connect, receive and send time-outs, in this order; the
// results are not tested. Wine takes the receive and send time-outs from a
// request's own handle only, and only before the request is sent, not from
// the session's: set on the request as well, every read and send waits at
// most that long for the next bytes, and a server that keeps sending is
// never cut off.
void ApplyTimeouts(HINTERNET handle, const Timeouts& t) {
  const std::pair<DWORD, int32_t> timeouts[] = {{INTERNET_OPTION_CONNECT_TIMEOUT, t.connect},
                                                {INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, t.receive},
                                                {INTERNET_OPTION_CONTROL_SEND_TIMEOUT, t.send}};
  for (auto [option, value] : timeouts) {
    DWORD v = static_cast<DWORD>(value);
    InternetSetOptionA(handle, option, &v, sizeof v);
  }
}

// InternetOpenUrlA makes its request handle and sends the request in one
// call: the handle gets its time-outs here, as WinInet reports it made, with
// the time-outs as the call's context.
void CALLBACK OnUrlStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
  if (status != INTERNET_STATUS_HANDLE_CREATED || !context || !info) return;
  auto made = reinterpret_cast<HINTERNET>(static_cast<const INTERNET_ASYNC_RESULT*>(info)->dwResult);
  ApplyTimeouts(made, *reinterpret_cast<const Timeouts*>(context));
}

constexpr DWORD kGetFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_HYPERLINK |
                            INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_AUTO_REDIRECT;
constexpr DWORD kPostFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT;

// Where a redirect answer points, as an absolute URL; "" for any other
// answer, a redirect without a Location among them, which is then the page.
struct Redirect {
  std::string url;
  DWORD status = 0;
};

Redirect RedirectOf(HINTERNET request) {
  DWORD status = 0, size = sizeof status;
  if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) return {};
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return {};
  std::string location(1024, '\0');
  for (;;) {
    size = static_cast<DWORD>(location.size());
    DWORD index = 0;
    if (HttpQueryInfoA(request, HTTP_QUERY_LOCATION, location.data(), &size, &index)) break;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= location.size()) return {};
    location.resize(size);
  }
  location.resize(size);
  // A relative Location counts from the URL the answer came from.
  char base[2048];
  DWORD base_size = sizeof base;
  if (!InternetQueryOptionA(request, INTERNET_OPTION_URL, base, &base_size)) return {};
  std::string target(2048, '\0');
  for (;;) {
    DWORD target_size = static_cast<DWORD>(target.size());
    if (InternetCombineUrlA(std::string(base, std::min<DWORD>(base_size, sizeof base)).c_str(), location.c_str(),
                            target.data(), &target_size, ICU_NO_ENCODE)) {
      target.resize(target_size);
      break;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || target_size <= target.size()) return {};
    target.resize(target_size);
  }
  return {target, status};
}

}  // namespace

void ReportProgress(int32_t&, int32_t&) {}

// Puts the object back to idle however a request ends, an error included:
// handles closed child before parent, counters 0, session closed.
class CHttp::RequestScope {
 public:
  explicit RequestScope(CHttp& http) : http_(http) {}
  ~RequestScope() {
    http_.RequestHandle.reset();
    http_.ConnectHandle.reset();
    http_.ReceivedBytes = 0;
    http_.ContentLength = 0;
    http_.CloseSession();
  }
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;

 private:
  CHttp& http_;
};

bool CHttp::InitInstance(const std::wstring& useragent, const std::wstring& proxy, int32_t con_tout, int32_t recv_tout,
                         int32_t send_tout) {
  UserAgent = useragent;
  ProxyServer = proxy;
  ConnectTimeout = con_tout;
  ReceiveTimeout = recv_tout;
  SendTimeout = send_tout;
  return false;
}

bool CHttp::OpenSession() {
  std::string agent = ToAnsi(UserAgent);
  HINTERNET h;
  if (ProxyServer.empty()) {
    h = InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  } else {
    std::string proxy = ToAnsi(ProxyServer);
    h = InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), nullptr, 0);
  }
  if (!h) return false;
  SessionHandle.reset(h);
  SetTimeouts(h);
  Downloading = true;
  return true;
}

// The longest one connecting call may take: a connect, a send and the
// wait for the answer. A time-out of 0 or less sets no bound.
DWORD CHttp::CallTimeout() const {
  if (ConnectTimeout <= 0 || ReceiveTimeout <= 0 || SendTimeout <= 0) return INFINITE;
  int64_t sum = int64_t{ConnectTimeout} + ReceiveTimeout + SendTimeout;
  return static_cast<DWORD>(std::min<int64_t>(sum, INFINITE - 1));
}

void CHttp::SetTimeouts(HINTERNET handle) const {
  ApplyTimeouts(handle, {ConnectTimeout, ReceiveTimeout, SendTimeout});
}

// HttpSendRequestA within the call's deadline; out of time, the request,
// its connection and the session go to the call's thread, which closes
// them when the send returns.
bool CHttp::SendBounded(InternetHandle& request, InternetHandle& connection, const std::string& body) {
  HINTERNET h = request.get();
  InternetHandle none;
  return RunBounded(
      [h, body](InternetHandle&) {
        return HttpSendRequestA(h, nullptr, 0, body.empty() ? nullptr : const_cast<char*>(body.data()),
                                static_cast<DWORD>(body.size())) != FALSE;
      },
      CallTimeout(), {&request, &connection, &SessionHandle}, none);
}

void CHttp::CloseSession() {
  SessionHandle.reset();
  Downloading = false;
}

int32_t CHttp::QueryContentLength(HINTERNET request) {
  char text[1024];
  DWORD length = sizeof text;
  DWORD index = 0;
  if (!HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, text, &length, &index)) return 0;
  return ToInt32(std::string(text, length < sizeof text ? length : sizeof text));
}

std::vector<uint8_t> CHttp::ReadBody(InternetHandle& request, ReadStyle style) {
  int32_t declared = ContentLength > 0 ? ContentLength : 0;
  BodyBuffer buffer(declared > 0 ? static_cast<size_t>(declared) : kBufferStep);
  int32_t received = 0;
  for (;;) {
    DWORD ask = kReadChunk;
    if (declared > 0) {
      ask = static_cast<DWORD>(std::min(kReadChunk, declared - received));
    } else if (buffer.size() - static_cast<size_t>(received) <= static_cast<size_t>(kReadChunk)) {
      buffer.Grow(kBufferStep);
    }
    DWORD got = 0;
    BOOL ok = InternetReadFile(request.get(), buffer.data() + received, ask, &got);
    received += static_cast<int32_t>(got);
    ReceivedBytes = received;
    if (!ok && style == ReadStyle::kGetWithReferer) GetLastResponseText();
    if (style != ReadStyle::kPost && declared > 0) ReportProgress(ReceivedBytes, ContentLength);
    YieldToWindowMessages();
    // Cancel, from the yield, closes the request: the bytes so far stand.
    if (!ok || got == 0 || received == declared || !request) break;
  }
  return buffer.Head(static_cast<size_t>(received));
}

std::vector<uint8_t> CHttp::Get_Binary(const std::wstring& url) {
  // One request at a time: a call made from the yield of a running one
  // finds the object busy and fails like a request that could not be made.
  if (Downloading) return {};
  RequestScope scope(*this);
  if (!OpenSession()) return {};
  std::string hop = ToAnsi(url);
  InternetSetStatusCallbackA(SessionHandle.get(), OnUrlStatus);
  for (int redirects = 0;; ++redirects) {
    HINTERNET session = SessionHandle.get();
    Timeouts timeouts{ConnectTimeout, ReceiveTimeout, SendTimeout};
    bool opened = RunBounded(
        [session, hop, timeouts](InternetHandle& made) {
          made.reset(InternetOpenUrlA(session, hop.c_str(), nullptr, 0,
                                      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_AUTO_REDIRECT,
                                      reinterpret_cast<DWORD_PTR>(&timeouts)));
          // The context lives with this call only: nothing reports to it
          // afterwards.
          if (made) InternetSetStatusCallbackA(made.get(), nullptr);
          return static_cast<bool>(made);
        },
        CallTimeout(), {&SessionHandle}, RequestHandle);
    if (!opened) return {};
    Redirect next = RedirectOf(RequestHandle.get());
    if (next.url.empty()) break;
    RequestHandle.reset();
    if (redirects == kMaxRedirects || !IsFollowable(next.url)) return {};
    hop = next.url;
  }
  ContentLength = QueryContentLength(RequestHandle.get());
  return ReadBody(RequestHandle, ReadStyle::kGet);
}

std::wstring CHttp::Get_(const std::wstring& url, std::wstring& nkf_option) {
  if (!nkf_option.empty()) return FromAnsi(BodyCache);
  nkf_option = L"s";
  BodyCache.clear();
  BodyCache = Get_Binary(url);
  std::vector<uint8_t> output;
  modNkf32::ConvertByNkf(BodyCache, output, nkf_option);
  return FromAnsi(output);
}

std::vector<uint8_t> CHttp::Get_Binary2(const std::wstring& url, const std::wstring& referer,
                                        std::wstring& location_url) {
  UrlParts u = SplitUrl(url);
  const std::wstring fragment = u.fragment;  // the first URL's, whatever a redirect says
  if (u.scheme == L"file") return ReadOrdinaryFile(u.host + u.object + u.fragment);
  // Refused without a request: an HTTP request to an FTP port, or to a port
  // the URL does not name (a number above 65535 would wrap around).
  if (u.scheme == L"ftp" || u.port > 65535) return {};
  if (Downloading) return {};
  INTERNET_PORT port = PortOf(u);
  DWORD flags = kGetFlags | (IsSecure(u) ? INTERNET_FLAG_SECURE : 0);
  try {
    RequestScope scope(*this);
    if (!OpenSession()) return {};
    std::string ref = ToAnsi(referer);
    for (int redirects = 0;; ++redirects) {
      std::string host = ToAnsi(u.host);
      ConnectHandle.reset(
          InternetConnectA(SessionHandle.get(), host.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
      if (!ConnectHandle) return {};
      // An empty object asks for the site's root; an empty referrer sends no
      // Referer header rather than an empty one.
      std::string object = u.object.empty() ? "/" : ToAnsi(u.object);
      RequestHandle.reset(HttpOpenRequestA(ConnectHandle.get(), "GET", object.c_str(), "HTTP/1.0",
                                           ref.empty() ? nullptr : ref.c_str(), nullptr, flags, 0));
      if (!RequestHandle) return {};
      SetTimeouts(RequestHandle.get());
      if (!SendBounded(RequestHandle, ConnectHandle, std::string())) return {};
      Redirect next = RedirectOf(RequestHandle.get());
      if (next.url.empty()) break;
      if (redirects == kMaxRedirects) return {};
      std::optional<UrlParts> target = RedirectTarget(next.url);
      if (!target) return {};
      u = std::move(*target);
      port = PortOf(u);
      flags = kGetFlags | (IsSecure(u) ? INTERNET_FLAG_SECURE : 0);
      RequestHandle.reset();
      ConnectHandle.reset();
    }
    try {
      ContentLength = QueryContentLength(RequestHandle.get());
    } catch (const Error&) {
      ContentLength = 0;  // a length that is no number counts as none here
    }
    location_url = QueryFinalUrl(RequestHandle.get()) + fragment;
    return ReadBody(RequestHandle, ReadStyle::kGetWithReferer);
  } catch (const std::bad_alloc&) {
    // A body buffer that cannot be had fails the request like any other
    // failure here; the scope has closed everything.
    return {};
  }
}

std::wstring CHttp::Get2(const std::wstring& url, const std::wstring& referer, std::wstring& location_url,
                         std::wstring& nkf_option) {
  if (!nkf_option.empty()) return FromAnsi(BodyCache);
  nkf_option = L"s";
  BodyCache.clear();
  BodyCache = Get_Binary2(url, referer, location_url);
  if (modUtf8Encode::IsUtf8(BodyCache, kReadChunk)) return modUtf8Encode::Utf8ToString(BodyCache);
  std::vector<uint8_t> output;
  modNkf32::ConvertByNkf(BodyCache, output, nkf_option);
  return FromAnsi(output);
}

std::wstring CHttp::Post(const std::wstring& host, const std::wstring& object, const std::wstring& referer,
                         const std::wstring& data) {
  if (Downloading) return L"";
  RequestScope scope(*this);
  if (!OpenSession()) return L"";
  std::string ansi_host = ToAnsi(host);
  std::string ansi_object = ToAnsi(object);
  std::string ref = ToAnsi(referer);
  std::string body = ToAnsi(data);
  const char* verb = "POST";
  INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
  DWORD flags = kPostFlags;
  InternetHandle connection;
  // Declared after the connection, so it is closed first on every path.
  InternetHandle request;
  for (int redirects = 0;; ++redirects) {
    connection.reset(
        InternetConnectA(SessionHandle.get(), ansi_host.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return L"";
    request.reset(HttpOpenRequestA(connection.get(), verb, ansi_object.c_str(), "HTTP/1.0",
                                   ref.empty() ? nullptr : ref.c_str(), nullptr, flags, 0));
    if (!request) return L"";
    SetTimeouts(request.get());
    if (!SendBounded(request, connection, body)) return L"";
    Redirect next = RedirectOf(request.get());
    if (next.url.empty()) break;
    if (redirects == kMaxRedirects) return L"";
    // 307 and 308 send the form again; the others fetch the new address,
    // as browsers do.
    if (next.status != 307 && next.status != 308) verb = "GET", body.clear();
    std::optional<UrlParts> target = RedirectTarget(next.url);
    if (!target) return L"";
    ansi_host = ToAnsi(target->host);
    ansi_object = target->object.empty() ? "/" : ToAnsi(target->object);
    port = PortOf(*target);
    flags = kPostFlags | (IsSecure(*target) ? INTERNET_FLAG_SECURE : 0);
    request.reset();
    connection.reset();
  }
  ContentLength = QueryContentLength(request.get());
  return FromAnsi(ReadBody(request, ReadStyle::kPost));
}

void CHttp::Cancel() {
  RequestHandle.reset();
  ConnectHandle.reset();
  CloseSession();
}

std::wstring CHttp::QueryFinalUrl(HINTERNET request) {
  char url[1025] = {};
  DWORD length = 1024;
  if (!InternetQueryOptionA(request, INTERNET_OPTION_URL, url, &length)) return L"";
  return FromAnsi(reinterpret_cast<const uint8_t*>(url), std::min<DWORD>(length, 1024));
}

std::wstring CHttp::GetLastResponseText() {
  char text[1024];
  DWORD length = sizeof text;
  DWORD code = 0;
  if (!InternetGetLastResponseInfoA(&code, text, &length)) return L"";
  return std::to_wstring(code) + L":" +
         FromAnsi(reinterpret_cast<const uint8_t*>(text), std::min<DWORD>(length, sizeof text));
}

float CHttp::Get_Progress() const {
  return ContentLength > 0 ? static_cast<float>(ReceivedBytes) / static_cast<float>(ContentLength) : 0.0f;
}

}  // namespace qv
