// Text to and from the system ANSI code page (932 where the modules run),
// the form in which WinInet, the converter and the option files take text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

std::string ToAnsi(const std::wstring& text);
// Every byte counts, zero bytes included: they come out as U+0000.
std::wstring FromAnsi(const uint8_t* bytes, size_t count);
inline std::wstring FromAnsi(const std::vector<uint8_t>& bytes) { return FromAnsi(bytes.data(), bytes.size()); }

}  // namespace qv
