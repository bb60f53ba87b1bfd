// Stands in for the HTTP client while its library is not part of the build:
// the parse tests never fetch.
#include "module/transport/http.h"

namespace qv {
std::wstring CHttp::Get_(const std::wstring&, std::wstring&) { return std::wstring(); }
}  // namespace qv
