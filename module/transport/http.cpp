#include "module/transport/http.h"

#include <windows.h>

#include <algorithm>

#include "module/error.h"
#include "module/transport/ansi.h"
#include "module/transport/body_buffer.h"
#include "module/transport/nkf.h"

namespace qv {
namespace {

// A body without a declared length starts in this buffer and grows by the
// same step; ten bytes short of 320 KiB, as the page sizes were measured.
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
  const std::pair<DWORD, int32_t> timeouts[] = {{INTERNET_OPTION_CONNECT_TIMEOUT, ConnectTimeout},
                                                {INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, ReceiveTimeout},
                                                {INTERNET_OPTION_CONTROL_SEND_TIMEOUT, SendTimeout}};
  for (auto [option, value] : timeouts) {
    DWORD v = static_cast<DWORD>(value);
    InternetSetOptionA(h, option, &v, sizeof v);
  }
  Downloading = true;
  return true;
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

std::vector<uint8_t> CHttp::ReadBody(InternetHandle& request, bool report_progress) {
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
    if (report_progress && declared > 0) ReportProgress(ReceivedBytes, ContentLength);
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
  std::string ansi_url = ToAnsi(url);
  RequestHandle.reset(InternetOpenUrlA(SessionHandle.get(), ansi_url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0));
  if (!RequestHandle) return {};
  ContentLength = QueryContentLength(RequestHandle.get());
  return ReadBody(RequestHandle, true);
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

void CHttp::Cancel() {
  RequestHandle.reset();
  ConnectHandle.reset();
  CloseSession();
}

float CHttp::Get_Progress() const {
  return ContentLength > 0 ? static_cast<float>(ReceivedBytes) / static_cast<float>(ContentLength) : 0.0f;
}

}  // namespace qv
