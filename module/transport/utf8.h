// modUtf8Encode: whether a raw body looks like UTF-8, and its decoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::modUtf8Encode {

// True when the first `limit` bytes (or all, when fewer) hold at least two
// well-formed multi-byte sequences and no misplaced continuation byte or
// broken sequence. Only the structure is tested (overlong forms and
// surrogates pass); a sequence cut by the window's end ends the scan
// without failing it; FE and FF are passed over. Reads nothing past the
// window and allocates nothing.
bool IsUtf8(const std::vector<uint8_t>& bytes, int32_t limit);

// The whole array decoded as UTF-8 with the platform's substitution for
// malformed bytes; a byte-order mark and zero bytes come out as characters.
// "" for an empty array. Throws std::bad_alloc when its buffer cannot be had.
std::wstring Utf8ToString(const std::vector<uint8_t>& bytes);

}  // namespace qv::modUtf8Encode
