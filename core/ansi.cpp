/*
 * Converts between UTF-16 text and the system ANSI code page with the Win32 conversion calls. A
 * length above INT_MAX throws std::bad_alloc, and a conversion that fails yields an empty string.
 */
#include "core/ansi.h"

#include <windows.h>

#include <climits>
#include <new>

namespace qv {

std::string ToAnsi(const std::wstring& text) {
  if (text.empty()) return {};
  if (text.size() > INT_MAX) throw std::bad_alloc();
  int n = static_cast<int>(text.size());
  // Sized by the code page itself: UTF-8 takes up to three bytes a unit.
  int size = WideCharToMultiByte(CP_ACP, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  int got = size > 0 ? WideCharToMultiByte(CP_ACP, 0, text.data(), n, out.data(), size, nullptr, nullptr) : 0;
  out.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return out;
}

std::wstring FromAnsi(const uint8_t* bytes, size_t count) {
  if (count == 0) return {};
  if (count > INT_MAX) throw std::bad_alloc();
  int n = static_cast<int>(count);
  // One byte never yields more than one UTF-16 unit, so count units is room enough, and the result
  // is cut to what was written.
  std::wstring out(count, L'\0');
  int got = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes), n, out.data(), n);
  out.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return out;
}

}  // namespace qv
