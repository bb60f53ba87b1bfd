// modUtf8Encode: the UTF-8 test and the UTF-8 decoding.
#include "module/transport/utf8.h"

#include <gtest/gtest.h>

#include "tests/transport/hex.h"

namespace {

using qv::modUtf8Encode::IsUtf8;
using qv::modUtf8Encode::Utf8ToString;
using qv::test::Bytes;
using qv::test::Hex;

struct Case {
  const char* what;
  std::string bytes;
  // The limit is how many bytes from the start IsUtf8 examines: 6 covers exactly the two kanji.
  int32_t limit;
  bool utf8;
};

// From the cases, a verdict of true needs at least two complete multi-byte sequences. ASCII is
// passed over, and a sequence cut by the window ends the scan with the verdict so far. A limit of
// zero or below, or an empty array, gives false, and a limit above the size tests every byte.
TEST(IsUtf8, JudgesTheWindowByItsStructure) {
  const std::string kanji = Hex("e6 97 a5 e6 9c ac");  // 日本
  const Case cases[] = {
      {"plain ASCII has no sequence", "<html>abc</html>", 10240, false},
      {"one sequence is not enough", "caf" + Hex("c3 a9") + " au lait", 10240, false},
      {"two kanji", kanji, 10240, true},
      {"BF ends the continuation range (タタ)", Hex("e3 82 bf e3 82 bf"), 10240, true},
      {"Shift_JIS fails at its first byte", Hex("93 fa 96 7b"), 10240, false},
      {"EUC-JP fails at its second byte", Hex("c6 fc cb dc"), 10240, false},
      {"a sequence cut by the window ends the scan", kanji + Hex("e6 97"), 8, true},
      {"a stray continuation byte inside the window", kanji + Hex("80"), 10240, false},
      {"the same byte after the window", kanji + Hex("80"), 6, true},
      {"FE and FF are passed over", Hex("fe ff") + kanji, 10240, true},
      {"a five-byte form counts as one sequence", Hex("f8 88 80 80 80") + Hex("c3 a9"), 10240, true},
      // Each class of lead bytes, its last byte before its first; overlong
      // forms pass.
      {"DF, C0, EF, E0, F7 and F0 lead", Hex("df bf c0 80 ef bf bf e0 80 80 f7 bf bf bf f0 80 80 80"), 10240, true},
      {"FB, F8, FD and FC lead", Hex("fb bf bf bf bf f8 80 80 80 80 fd bf bf bf bf bf fc 80 80 80 80 80"), 10240, true},
      {"a broken continuation fails", Hex("e6 97 41") + kanji, 10240, false},
      {"a limit of 0", kanji, 0, false},
      {"a negative limit", kanji, -1, false},
      {"a limit above the size tests everything", kanji + "x" + Hex("80"), 1 << 30, false},
      {"an empty array", "", 10240, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8(Bytes(c.bytes), c.limit), c.utf8) << c.what;
}

TEST(Utf8ToString, DecodesTheWholeArray) {
  // The literal is split because "\xFEFFA" would read A as a fifth hex digit of the escape.
  EXPECT_EQ(Utf8ToString(Bytes(Hex("ef bb bf 41"))), std::wstring(L"\xFEFF"
                                                                  L"A"));
  // Zeros are decoded like any other character, so the length-4 string keeps both.
  EXPECT_EQ(Utf8ToString(Bytes(Hex("41 00 e6 97 a5 00"))), std::wstring(L"A\0日\0", 4));
  EXPECT_EQ(Utf8ToString({}), L"");
  EXPECT_EQ(Utf8ToString(Bytes(Hex("e6 97 a5 e6 9c ac"))), L"日本");
  // Malformed bytes take the platform's substitute and do not stop it.
  std::wstring bad = Utf8ToString(Bytes(Hex("41 ff 42")));
  // Only the ends are checked, since how many substitute characters replace FF is left to the
  // platform.
  EXPECT_EQ(bad.front(), L'A');
  EXPECT_EQ(bad.back(), L'B');
}

}  // namespace
