// Nkf32.dll through its two exports, as the module loads it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "tests/transport/hex.h"

namespace {

using qv::test::Hex;
using qv::test::ToHex;

// The guard bytes are non-zero, so a write past the output shows up in the guard check and not as
// a false terminator.
constexpr size_t kGuard = 64;
constexpr char kGuardByte = static_cast<char>(0xCC);

struct Nkf32 {
  using SetOption = int(WINAPI*)(const char*);
  using Convert = void(WINAPI*)(char*, const char*);
  // Members initialize in declaration order, so dll is loaded before the two lookups use it.
  HMODULE dll = LoadLibraryW(L"Nkf32.dll");
  // GetProcAddress returns a generic function pointer. The detour through void (*)() lets it be
  // cast to the real signature without a warning about incompatible function types.
  SetOption set_option = reinterpret_cast<SetOption>(reinterpret_cast<void (*)()>(GetProcAddress(dll, "SetNkfOption")));
  Convert convert = reinterpret_cast<Convert>(reinterpret_cast<void (*)()>(GetProcAddress(dll, "NkfConvert")));
};

const Nkf32& Dll() {
  // The function-local static loads the library once, on first use, and never frees it for the
  // rest of the run.
  static Nkf32 nkf;
  return nkf;
}

size_t RoomPerByte(const std::string& option) {
  // In ASCII, c - 32 is the capital of a lower-case letter, so "S" and "s" count alike.
  auto has = [&](char c) { return option.find(c) != std::string::npos || option.find(c - 32) != std::string::npos; };
  // 'j' is checked first, so "je" gets 4 and "e", "S" or "-s" get 2. An empty option or "x" gets
  // 1.
  return has('j') ? 4 : (has('e') || has('s')) ? 2 : 1;
}

// Converts as the module does: an output of capacity + 1 zero bytes for the
// zero-terminated input, followed here by a guard region that must survive.
std::string Convert(const std::string& input, const std::string& option = "s") {
  std::string in = input + '\0';
  // in.size() includes the terminator. For "AB" with "s" that is 2 * 3 + 1 = 7 bytes of room, the
  // same as ConvertByNkf reserves.
  size_t size = RoomPerByte(option) * in.size() + 1;
  // The room is zero-filled, so the first zero found after conversion marks the end of what was
  // written.
  std::string out(size, '\0');
  out.append(kGuard, kGuardByte);
  Dll().set_option(option.c_str());
  // NkfConvert takes no lengths. It reads up to the input's terminator and writes unchecked, so
  // the guard is the only way to see an overrun.
  Dll().convert(out.data(), in.data());
  EXPECT_EQ(out.substr(size), std::string(kGuard, kGuardByte)) << "wrote past the output of " << size << " bytes";
  // If no zero lies within the room, find runs into the guard and returns npos, which fails the
  // next check.
  size_t end = out.find('\0');
  EXPECT_LT(end, size) << "no terminating zero within the output";
  return out.substr(0, end);
}

// Undecorated means the exports are found by their plain names, with no @n suffix on the WINAPI
// functions.
TEST(Nkf32, ExportsBothEntryPointsUndecorated) {
  ASSERT_NE(Dll().dll, nullptr);
  EXPECT_NE(Dll().set_option, nullptr);
  EXPECT_NE(Dll().convert, nullptr);
}

struct Case {
  const char* what;
  const char* input;     // hex
  const char* shiftjis;  // hex, the output for "s"
};

// 今日の番組表 in each encoding, and the details each encoding brings.
const Case kToShiftJis[] = {
    {"ASCII with line ends", "48 69 2c 20 61 62 63 0d 0a 78 09 79", "48 69 2c 20 61 62 63 0d 0a 78 09 79"},
    {"Shift_JIS unchanged", "8d a1 93 fa 82 cc 94 d4 91 67 95 5c", "8d a1 93 fa 82 cc 94 d4 91 67 95 5c"},
    {"Shift_JIS with half-width kana and NEC symbols", "94 d4 91 67 b6 c0 b6 c5 87 40 81 60",
     "94 d4 91 67 b6 c0 b6 c5 87 40 81 60"},
    {"Shift_JIS kanji with the leads FA to FC (髙橋の番組, 﨑)", "fb fc 8b b4 82 cc 94 d4 91 67 fa b1",
     "fb fc 8b b4 82 cc 94 d4 91 67 fa b1"},
    {"EUC-JP", "ba a3 c6 fc a4 ce c8 d6 c1 c8 c9 bd", "8d a1 93 fa 82 cc 94 d4 91 67 95 5c"},
    {"EUC-JP 髙 in the NEC-selected row, as code page 932 also has it", "fc e2 b6 b6 a4 ce c8 d6 c1 c8",
     "ee e0 8b b4 82 cc 94 d4 91 67"},
    {"EUC-JP hiragana only", "a4 a2 a4 a4 a4 a6", "82 a0 82 a2 82 a4"},
    {"EUC-JP half-width kana stay half-width", "c8 d6 c1 c8 8e b6 8e c0 8e b6 8e c5", "94 d4 91 67 b6 c0 b6 c5"},
    {"EUC-JP JIS X 0212 becomes the substitute", "c8 d6 8f b0 a1 c1 c8", "94 d4 81 ac 91 67"},
    {"EUC-JP mixed with ASCII", "3c 74 64 3e c8 d6 c1 c8 3c 2f 74 64 3e", "3c 74 64 3e 94 d4 91 67 3c 2f 74 64 3e"},
    {"ISO-2022-JP ESC $ B", "1b 24 42 3a 23 46 7c 24 4e 48 56 41 48 49 3d 1b 28 42 61",
     "8d a1 93 fa 82 cc 94 d4 91 67 95 5c 61"},
    {"ISO-2022-JP ESC $ @ and ESC ( J", "1b 24 40 48 56 41 48 1b 28 4a 5c 7e", "94 d4 91 67 5c 7e"},
    {"ISO-2022-JP ESC ( I kana", "61 1b 28 49 36 40 36 45 1b 28 42 62", "61 b6 c0 b6 c5 62"},
    {"ISO-2022-JP line end inside kanji", "1b 24 42 48 56 0d 0a 41 48 1b 28 42", "94 d4 0d 0a 91 67"},
    {"ISO-2022-JP JIS X 0212", "1b 24 28 44 30 21 1b 28 42 61", "81 ac 61"},
    {"ISO-2022-JP ESC ( H", "1b 24 42 48 56 1b 28 48 61", "94 d4 61"},
    {"ISO-2022-JP ESC ( I up to the last kana, 5F", "1b 28 49 5f 1b 28 42", "df"},
    {"ISO-2022-JP SO and SI", "1b 28 42 0e 36 40 0f 61", "b6 c0 61"},
    {"UTF-8 without BOM", "e4 bb 8a e6 97 a5 e3 81 ae e7 95 aa e7 b5 84 e8 a1 a8",
     "8d a1 93 fa 82 cc 94 d4 91 67 95 5c"},
    {"UTF-8 with BOM", "ef bb bf e7 95 aa e7 b5 84 41", "94 d4 91 67 41"},
    {"UTF-8 kanji whose Shift_JIS leads are FA to FC (髙橋の番組, 﨑)",
     "e9 ab 99 e6 a9 8b e3 81 ae e7 95 aa e7 b5 84 ef a8 91", "fb fc 8b b4 82 cc 94 d4 91 67 fa b1"},
    {"UTF-8 half-width kana and code page 932 symbols", "ef bd b6 ef be 80 e2 91 a0 ef bd 9e e3 81 82",
     "b6 c0 87 40 81 60 82 a0"},
    {"UTF-8 wave dash and minus sign take their JIS forms", "e3 80 9c e2 88 92 e2 80 96", "81 60 81 7c 81 61"},
    {"UTF-8 characters outside code page 932", "e3 81 82 c3 a9 f0 9f 98 80 e3 81 82", "82 a0 81 ac 81 ac 82 a0"},
    {"UTF-8 overlong after E0: a substitute per byte", "ef bb bf 41 e0 9f bf 42", "41 81 ac 81 ac 81 ac 42"},
    {"UTF-8 half-width kana only (ｦﾄﾌｨ)", "ef bd a6 ef be 84 ef be 8c ef bd a8", "a6 c4 cc a8"},
    {"UTF-8 symbols that read as valid Shift_JIS kanji too (○○)", "e2 97 8b e2 97 8b", "81 9b 81 9b"},
    {"UTF-8 Greek that reads as valid EUC-JP kanji too (αβγ)", "ce b1 ce b2 ce b3", "83 bf 83 c0 83 c1"},
    {"Shift_JIS pair that names no character (lead EF)", "82 a0 ef 40 82 a0", "82 a0 81 ac 82 a0"},
    {"EUC-JP pair that names no character (row 9)", "c8 d6 a9 a1 b0 fe", "94 d4 81 ac 88 fc"},
};

TEST(Nkf32, ConvertsEachEncodingToShiftJis) {
  // Every row converts with the default option "s".
  for (const Case& c : kToShiftJis) EXPECT_EQ(ToHex(Convert(Hex(c.input))), c.shiftjis) << c.what;
}

// Generated rows: UTF-8 titles of half-width kana (U+FF61 + k, Shift_JIS
// A1 + k) mixed with ASCII, 1 to 80 characters.
TEST(Nkf32, ReadsUtf8HalfWidthKanaAsUtf8) {
  const char ascii[] = "0123456789:AFM ";
  // The seed is fixed, so the same 300 texts are generated on every run.
  uint32_t seed = 2024;
  auto next = [&](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    // The upper bits of the linear congruential step are used because the lowest bits repeat over
    // short cycles.
    return (seed >> 16) % below;
  };
  for (int text = 0; text < 300; ++text) {
    std::string utf8, sjis;
    for (uint32_t length = 1 + next(80); length > 0; --length) {
      if (next(4) == 0) {
        // sizeof ascii - 1 leaves out the string's terminator, so only the 15 visible characters
        // are drawn.
        char c = ascii[next(sizeof ascii - 1)];
        utf8 += c, sjis += c;
        continue;
      }
      // k runs from 0 to 0x3E, so cp spans FF61 to FF9F and the Shift_JIS byte spans A1 to DF.
      uint32_t k = next(0x3F), cp = 0xFF61 + k;
      // Every cp here needs three UTF-8 bytes. For k = 0, FF61 gives EF BD A1 and Shift_JIS A1.
      utf8 += static_cast<char>(0xE0 | cp >> 12);
      utf8 += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
      sjis += static_cast<char>(0xA1 + k);
    }
    EXPECT_EQ(ToHex(Convert(utf8)), ToHex(sjis)) << ToHex(utf8);
  }
}

TEST(Nkf32, OptionLettersInEitherCase) {
  std::string euc = Hex("c8 d6 c1 c8 c9 bd");
  EXPECT_EQ(ToHex(Convert(euc, "S")), "94 d4 91 67 95 5c");
  // A leading dash is accepted, as in nkf's own command-line form.
  EXPECT_EQ(ToHex(Convert(euc, "-s")), "94 d4 91 67 95 5c");
  EXPECT_EQ(ToHex(Convert(Hex("94 d4 91 67 b6 61"), "E")), "c8 d6 c1 c8 8e b6 61");
}

TEST(Nkf32, WritesEucJpAndIso2022Jp) {
  std::string sjis = Hex("94 d4 91 67 b6 61");
  EXPECT_EQ(ToHex(Convert(sjis, "e")), "c8 d6 c1 c8 8e b6 61");
  EXPECT_EQ(ToHex(Convert(sjis, "j")), "1b 24 42 48 56 41 48 1b 28 49 36 1b 28 42 61");
  // A text of kanji alone still ends with ESC ( B, switching back before the terminator.
  EXPECT_EQ(ToHex(Convert(Hex("94 d4"), "j")), "1b 24 42 48 56 1b 28 42");
  // The IBM rows (FA40..FC4B) as their twins in rows 1 to 94: 髙 FB FC as
  // the NEC-selected EE E0, ⅰ FA 40 as EE EF, ￢ FA 54 as 81 CA. A
  // user-defined pair (F0 40) has no twin.
  EXPECT_EQ(ToHex(Convert(Hex("82 a0 fb fc 82 a0"), "e")), "a4 a2 fc e2 a4 a2");
  EXPECT_EQ(ToHex(Convert(Hex("fa 40"), "e")), "fc f1");
  EXPECT_EQ(ToHex(Convert(Hex("fa 54"), "e")), "a2 cc");
  EXPECT_EQ(ToHex(Convert(Hex("82 a0 fb fc 82 a0"), "j")), "1b 24 42 24 22 7c 62 24 22 1b 28 42");
  EXPECT_EQ(ToHex(Convert(Hex("f0 40"), "e")), "a2 ae");
}

TEST(Nkf32, EmptyInputGivesEmptyText) {
  // Empty input still gets its terminator, and the converter writes only a zero.
  EXPECT_EQ(Convert(""), "");
  EXPECT_EQ(Convert("", "j"), "");
}

// Inputs that expand the most for each output form: every one must stay
// inside the room the option implies.
TEST(Nkf32, NeverWritesPastTheRoomTheOptionImplies) {
  const std::string worst[] = {
      std::string(4000, '\x80'),                // bad bytes, each a two-byte substitute
      Hex("a1 61 a1 61 a1 61 a1 61 a1 61 a1"),  // kana and ASCII alternate: JIS mode changes
      std::string(3000, '\xb1'),                // half-width kana: two bytes each in EUC-JP
      Hex("1b 24 42 21"),                       // cut inside a kanji
  };
  // There is no expected output here: Convert's own checks on the guard and the terminator are the
  // test. The room for "" and "x" is one byte per input byte.
  for (const std::string& input : worst)
    for (const char* option : {"s", "e", "j", "", "x"}) Convert(input, option);
}

TEST(Nkf32, BadBytesNeitherCrashNorHang) {
  const Case bad[] = {
      {"UTF-8 cut at the end, a valid Shift_JIS kanji", "e3 81", "e3 81"},
      {"a lone Shift_JIS lead, as bad in all three", "82", "81 ac"},
      {"JIS X 0212 cut, a valid Shift_JIS kanji", "8f a1", "8f a1"},
      {"a lone kana prefix", "8e", "81 ac"},
      {"an escape cut: ASCII", "1b 24", "1b 24"},
      {"nonsense in kanji mode", "1b 24 42 7f 80 ff", "7f 81 ac 81 ac"},
      {"surrogates and impossible UTF-8 leads: Shift_JIS, with two bad bytes", "ed a0 80 c0 80 f5 80",
       "ed a0 81 ac c0 81 ac f5 80"},
      {"bytes no encoding uses: EUC-JP, with the fewest errors (FD FE is one pair)", "fd fe ff 80 a0",
       "81 ac 81 ac 81 ac 81 ac"},
  };
  for (const Case& c : bad) EXPECT_EQ(ToHex(Convert(Hex(c.input))), c.shiftjis) << c.what;
  uint32_t seed = 12345;
  std::string noise(65536, '\0');
  for (char& c : noise) {
    seed = seed * 1103515245u + 12345u;
    // Bytes fall in 1 to 255, so no zero cuts the 64 KiB short. The result is not checked, only
    // that the guard holds and the call returns.
    c = static_cast<char>((seed >> 16) % 255 + 1);  // no zero: the whole input counts
  }
  Convert(noise);
  Convert(noise, "j");
}

TEST(Nkf32, ConvertsAPageOf300KilobytesExactly) {
  const std::string row_euc =
      Hex("3c 74 72 3e 3c 74 64 3e 31 30 3a 30 30 20 ba a3 c6 fc a4 ce c8 d6 c1 c8 3c 2f 74 64 3e 0a");
  const std::string row_sjis =
      Hex("3c 74 72 3e 3c 74 64 3e 31 30 3a 30 30 20 8d a1 93 fa 82 cc 94 d4 91 67 3c 2f 74 64 3e 0a");
  std::string page, expected;
  while (page.size() < 300 * 1024) page += row_euc, expected += row_sjis;
  std::string out = Convert(page);
  // Sizes are compared first. Then EXPECT_TRUE keeps a mismatch from printing both 300 KiB
  // strings.
  EXPECT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == expected);
}

}  // namespace
