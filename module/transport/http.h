// CHttp: the module's synchronous HTTP client over WinInet. One per module
// object, lent to its parsers; every request opens and closes a WinInet
// session of its own, and the object keeps the host's settings and the raw
// bytes of the last page between requests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module/transport/wininet_handle.h"

namespace qv {

class CHttp {
 public:
  CHttp() = default;
  CHttp(const CHttp&) = delete;
  CHttp& operator=(const CHttp&) = delete;

  // Stores the host's settings; opens nothing. Answers false, which nobody
  // reads.
  bool InitInstance(const std::wstring& useragent, const std::wstring& proxy, int32_t con_tout, int32_t recv_tout,
                    int32_t send_tout);
  // Body of one GET of `url`; empty when the request failed or the body was
  // empty. Redirects are followed to http and https addresses whose port
  // fits 16 bits, ten at most; any other ends the request with nothing.
  std::vector<uint8_t> Get_Binary(const std::wstring& url);
  // The page as text: with `nkf_option` empty, fetches `url`, sets the
  // option to "s", converts the body to Shift_JIS and decodes it from the
  // ANSI code page ("" on failure); with a non-empty option, decodes the
  // kept body again without a request.
  std::wstring Get_(const std::wstring& url, std::wstring& nkf_option);
  // Body of one GET over a connection and request of its own, sent as
  // HTTP/1.0 with `referer` ("" sends none); "file" URLs read an ordinary
  // local file instead. `location_url` gets the URL reached after redirects
  // and the fragment, and only when a request was sent. Raises no error:
  // every failure gives an empty array. "ftp" URLs and ports above 65535
  // are refused without a request.
  std::vector<uint8_t> Get_Binary2(const std::wstring& url, const std::wstring& referer, std::wstring& location_url);
  // Get_ over Get_Binary2, except that a body that looks like UTF-8 in its
  // first 10240 bytes is decoded as UTF-8 and kept without a zero byte.
  std::wstring Get2(const std::wstring& url, const std::wstring& referer, std::wstring& location_url,
                    std::wstring& nkf_option);
  // Closes the running request's handles and its session; between requests
  // it closes nothing. A request cancelled from the yield after a chunk
  // returns the bytes it has.
  void Cancel();
  // Posts `data` (in the ANSI code page, no content type of its own) to
  // http://`host`:80`object`; the answer decoded from the ANSI code page.
  // A declared length that is no number, or a buffer that cannot be had,
  // throws; the request's handles are closed either way.
  std::wstring Post(const std::wstring& host, const std::wstring& object, const std::wstring& referer,
                    const std::wstring& data);
  float Get_Progress() const;
  bool IsDownloading() const { return Downloading; }

 private:
  class RequestScope;

  bool OpenSession();
  void CloseSession();
  DWORD CallTimeout() const;
  void SetTimeouts(HINTERNET handle) const;
  bool SendBounded(InternetHandle& request, InternetHandle& connection, const std::string& body);
  // Throws qv::Error when the declared length is no 32-bit number.
  int32_t QueryContentLength(HINTERNET request);
  // The read loop: chunks of at most 10240 bytes into a buffer of the
  // declared length, or of 327670 bytes growing by as much; ends at the
  // declared length, at a failed or empty read, or when Cancel closed the
  // request during the yield after a chunk.
  // Get_Binary2 reports progress and asks for the server's last answer
  // after a failed read.
  enum class ReadStyle { kGet, kGetWithReferer, kPost };
  std::vector<uint8_t> ReadBody(InternetHandle& request, ReadStyle style);
  // The URL a request handle ended at, "" when it does not fit 1024 bytes.
  std::wstring QueryFinalUrl(HINTERNET request);
  // "code:text" of WinInet's last server answer, "" when there is none.
  std::wstring GetLastResponseText();

  std::wstring UserAgent;
  std::wstring ProxyServer;
  int32_t ConnectTimeout = 0;
  int32_t ReceiveTimeout = 0;
  int32_t SendTimeout = 0;
  int32_t ContentLength = 0;
  int32_t ReceivedBytes = 0;
  InternetHandle SessionHandle;
  InternetHandle RequestHandle;
  InternetHandle ConnectHandle;
  bool Downloading = false;
  std::vector<uint8_t> BodyCache;
};

// The download's progress hook; does nothing.
void ReportProgress(int32_t& received_bytes, int32_t& content_length);

}  // namespace qv
