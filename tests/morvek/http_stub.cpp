// Stands in for the HTTP client until the transport library is part of the
// build: every fetch fails.
#include "module/transport/http.h"

namespace qv {
std::wstring CHttp::Get_(const std::wstring&, std::wstring& nkf_option) {
  nkf_option = L"s";
  return {};
}
}  // namespace qv
