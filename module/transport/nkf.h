// modNkf32: a fetched page's raw bytes to Shift_JIS through Nkf32.dll, which
// recognises the page's encoding by itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::modNkf32 {

// Makes `input` zero-terminated (appending a 0 when its last byte is not
// one), makes `output` anew with room for the text the option asks for
// (4n bytes for a "j" in the option, 2n for an "e" or "s", n otherwise, plus
// one; n counts the terminator), converts, and cuts `output` at its first
// zero. Returns the converted length. An empty input returns 0 and leaves
// both arrays alone. Nkf32.dll is loaded at the first call and kept; when it
// or one of its two entry points cannot be found, throws qv::Error.
int32_t ConvertByNkf(std::vector<uint8_t>& input, std::vector<uint8_t>& output, const std::wstring& option);

// Cuts `bytes` before its first zero byte; returns the length that remains.
int32_t TrimAtNul(std::vector<uint8_t>& bytes);

}  // namespace qv::modNkf32
