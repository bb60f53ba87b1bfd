// The converter behind Nkf32.dll: recognises the encoding of a Japanese text
// by itself and rewrites it as Shift_JIS, EUC-JP or ISO-2022-JP.
//
// Recognition, in this order (the first rule that applies decides):
//  1. An ISO-2022-JP designation anywhere (ESC $ @, ESC $ B, ESC $ ( B,
//     ESC $ ( @, ESC $ ( D, ESC ( B, ESC ( J, ESC ( H, ESC ( I): ISO-2022-JP.
//  2. A leading UTF-8 byte-order mark EF BB BF: UTF-8 (the mark is dropped).
//  3. No byte at or above 0x80: ASCII, copied unchanged.
//  4. Otherwise the whole text is decoded three ways, as UTF-8, Shift_JIS
//     (code page 932) and EUC-JP, each counting its errors and a score. An
//     error is an invalid byte, a malformed UTF-8 sequence, or a Shift_JIS or
//     EUC-JP pair that names no character in code page 932 (lead 85, 86, EB,
//     EC or EF, or a gap in a row; EUC-JP rows map to Shift_JIS by
//     arithmetic, rows 89 to 92 to the NEC-selected ED and EE); which pairs
//     name one is taken from the platform's own table once per process, and
//     its user-defined area F040..F9FC counts as valid. The score is 2 per
//     Shift_JIS or EUC-JP character of the rows common in Japanese text (the
//     JIS X 0208 symbol row, hiragana, katakana, level-1 kanji), 2 per EUC-JP
//     half-width kana (its 8E prefix is evidence of its own), and 2 per UTF-8
//     character that code page 932 has a form for (half-width kana, symbols,
//     Greek, Cyrillic, kanji ...) or that lies in U+3000..U+30FF,
//     U+4E00..U+9FFF or U+FF01..U+FF5E. The decoding with the fewest errors
//     wins; among equals the higher score; among equals again UTF-8, then
//     EUC-JP, then Shift_JIS. Shift_JIS half-width kana score nothing. The
//     order and the weights follow from two asymmetries. EUC-JP text is often
//     valid Shift_JIS too (its hiragana A4 xx read as two half-width kana,
//     its 8E kana prefix as a kanji lead), while Shift_JIS text, with its
//     81..9F leads, is almost never valid EUC-JP. And a UTF-8 character of
//     two or three bytes begins at most one Shift_JIS or EUC-JP pair of a
//     common row, so UTF-8 text whose characters all score is never outscored
//     by such a reading, and wins the tie. Known blind spots: a Shift_JIS
//     text made only of half-width kana and level-2 kanji can read validly as
//     EUC-JP too and is then taken for it; an EUC-JP text with a pair that
//     names no character, whose other bytes all read as valid Shift_JIS, is
//     taken for Shift_JIS.
//
// Output rules: half-width kana stay half-width; a character with no form in
// the output encoding (JIS X 0212 from EUC-JP 8F xx xx or ESC $ ( D, a
// Unicode character outside code page 932, an invalid byte, a Shift_JIS or
// EUC-JP pair that names no character) becomes the one substitute character 〓
// (Shift_JIS 81 AC). EUC-JP and ISO-2022-JP have no rows beyond 94: a
// Shift_JIS pair there is written as its twin, the lowest pair of rows 1 to
// 94 that code page 932 decodes to the same character (the IBM rows
// FA40..FC4B: ￢ FA54 as 81CA, ⅰ FA40 as the NEC-selected EEEF, 髙 FBFC as
// EEE0), so that a character comes out the same whichever of its codes it
// came in; a user-defined pair has no twin and becomes 〓. Line ends pass
// unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::nkf {

enum class Encoding { kAscii, kIso2022Jp, kUtf8, kShiftJis, kEucJp };

// What the option text asks for, and how many output bytes per input byte
// (terminator included) the caller has made room for: "j" anywhere, either
// case: ISO-2022-JP, 4; else "e": EUC-JP, 2; else "s": Shift_JIS, 2; else
// Shift_JIS within the input's own length, 1.
struct OutputForm {
  Encoding encoding = Encoding::kShiftJis;
  size_t room_per_byte = 1;
};
OutputForm ParseOption(const char* option);

Encoding Detect(const uint8_t* text, size_t length);

// The text as Shift_JIS (code page 932), decoded as `from`.
std::string ToShiftJis(const uint8_t* text, size_t length, Encoding from);

// Detects, converts and writes at most `capacity` bytes to `out`, the last
// of them the terminating zero; a character that would not fit is left out
// with everything after it. Returns the length written before the zero.
// capacity must be at least 1.
size_t Convert(const uint8_t* text, size_t length, const OutputForm& form, char* out, size_t capacity);

}  // namespace qv::nkf
