#include "module/transport/utf8.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <new>

namespace qv::modUtf8Encode {
namespace {

// Continuation bytes that must follow a byte met where a character begins;
// -1 for a continuation byte there, which ends the test.
int ContinuationBytes(uint8_t b) {
  if (b < 0x80) return 0;
  if (b < 0xC0) return -1;
  if (b < 0xE0) return 1;
  if (b < 0xF0) return 2;
  if (b < 0xF8) return 3;
  if (b < 0xFC) return 4;
  if (b < 0xFE) return 5;
  return 0;  // FE and FF are passed over
}

}  // namespace

bool IsUtf8(const std::vector<uint8_t>& bytes, int32_t limit) {
  if (limit <= 0 || bytes.empty()) return false;
  size_t window = std::min(bytes.size(), static_cast<size_t>(limit));
  int sequences = 0;
  for (size_t at = 0; at < window;) {
    int k = ContinuationBytes(bytes[at]);
    if (k < 0) return false;
    if (k == 0) {
      ++at;
      continue;
    }
    if (at + k >= window) break;  // cut by the window: the scan ends here
    for (int i = 1; i <= k; ++i)
      if (bytes[at + i] < 0x80 || bytes[at + i] > 0xBF) return false;
    ++sequences;
    at += k + 1;
  }
  return sequences >= 2;
}

std::wstring Utf8ToString(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return {};
  if (bytes.size() > INT_MAX / 2) throw std::bad_alloc();
  int n = static_cast<int>(bytes.size());
  std::wstring text(2 * bytes.size(), L'\0');
  int got = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(bytes.data()), n, text.data(), 2 * n);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

}  // namespace qv::modUtf8Encode
