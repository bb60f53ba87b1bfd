// Stand-in for the HTTP client while its implementation is being written:
// it keeps the host's settings and every request fails, which the parsers
// report as an empty result.
#include "module/transport/http.h"

namespace qv {

bool CHttp::InitInstance(const std::wstring& useragent, const std::wstring& proxy, int32_t con_tout, int32_t recv_tout,
                         int32_t send_tout) {
  UserAgent = useragent;
  ProxyServer = proxy;
  ConnectTimeout = con_tout;
  ReceiveTimeout = recv_tout;
  SendTimeout = send_tout;
  return false;
}

std::vector<uint8_t> CHttp::Get_Binary(const std::wstring&) { return {}; }
std::wstring CHttp::Get_(const std::wstring&, std::wstring&) { return std::wstring(); }

}  // namespace qv
