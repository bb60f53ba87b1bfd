// CSettings against real files in a temporary folder: what the option file
// holds before, what the module then works with, and what the file holds
// after.
#include "module/settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/error.h"
#include "core/unique_handle.h"
#include "tests/support/module_support.h"
#include "tests/support/testsupport.h"

namespace {

const wchar_t kMorvekDefault[] = L";008;東京";
const wchar_t kQuilbyDefault[] = L";tokyo;東京";

// kLocked: another handle holds the file open without sharing writes, so
// it can be read but not rewritten. (A read-only attribute would not do:
// the tests may run as root, whom Wine lets write such a file.)
enum class Access { kNormal, kLocked };

struct Case {
  const char* what;
  const wchar_t* default_line;
  std::optional<std::wstring> before;  // nullopt: no file
  const wchar_t* local_code;
  const wchar_t* area_name;
  std::optional<std::wstring> after;  // nullopt: the file is not written
  Access access = Access::kNormal;
};

const Case kCases[] = {
    {"no file: the defaults, written", kMorvekDefault, std::nullopt, L"008", L"東京", L";008;東京"},
    {"no file, quilby", kQuilbyDefault, std::nullopt, L"tokyo", L"東京", L";tokyo;東京"},
    {"two fields are completed", kMorvekDefault, L";025", L"025", L"東京", L";025;東京"},
    {"one field is field 0", kMorvekDefault, L"025", L"008", L"東京", L";008;東京"},
    {"four fields give the defaults", kMorvekDefault, L";025;大阪;x", L"008", L"東京", L";008;東京"},
    {"three fields stand, field 0 kept", kMorvekDefault, L"x;025;大阪", L"025", L"大阪", std::nullopt},
    {"two empty fields stand", kMorvekDefault, L";;", L"", L"", std::nullopt},
    {"a lone separator is two empty fields", kMorvekDefault, L";", L"", L"東京", L";;東京"},
    {"blanks belong to the field", kMorvekDefault, L"; 025 ;大阪", L" 025 ", L"大阪", std::nullopt},
    {"empty file", kMorvekDefault, L"", L"008", L"東京", L";008;東京"},
    {"empty first line, full second", kMorvekDefault, L"\r\n;025;大阪", L"008", L"東京", L";008;東京"},
    {"no line end, as the setup tool writes", kMorvekDefault, L";025;大阪", L"025", L"大阪", std::nullopt},
    {"CR LF and further lines", kMorvekDefault, L";025;大阪\r\n;026;京都\r\n", L"025", L"大阪", std::nullopt},
    {"a lone CR ends the line", kMorvekDefault, L";025;大阪\r;026", L"025", L"大阪", std::nullopt},
    {"a lone LF ends the line", kMorvekDefault, L";025;大阪\n;026", L"025", L"大阪", std::nullopt},
    {"further lines are lost on a rewrite", kMorvekDefault, L";025\r\n;026;京都", L"025", L"東京", L";025;東京"},
    {"a file locked against writing keeps its line", kMorvekDefault, L";025", L"025", L"東京", std::nullopt,
     Access::kLocked},
    {"a locked empty file: defaults in memory", kQuilbyDefault, L"", L"tokyo", L"東京", std::nullopt, Access::kLocked},
    // The line is read in chunks: line ends just before, at and after a
    // chunk's end, and a line far longer than one.
    {"CR at byte 511", kMorvekDefault, std::wstring(502, L'x') + L";025;大阪\r\n;026", L"025", L"大阪", std::nullopt},
    {"CR at byte 512", kMorvekDefault, std::wstring(503, L'x') + L";025;大阪\r\n;026", L"025", L"大阪", std::nullopt},
    {"LF at byte 513", kMorvekDefault, std::wstring(504, L'x') + L";025;大阪\n;026", L"025", L"大阪", std::nullopt},
    {"a first line of a megabyte", kMorvekDefault, std::wstring(1 << 20, L'x') + L";025;大阪\r\n;026", L"025", L"大阪",
     std::nullopt},
    {"a second line longer than a chunk is not read", kMorvekDefault,
     std::wstring(L";025;大阪\r\n") + std::wstring(1000, L'y'), L"025", L"大阪", std::nullopt},
    // A field the ANSI code page cannot hold (Hangul in code page 932) is
    // never written: the file keeps its line, the fields stand in memory.
    {"a default the code page cannot hold is not written", L";008;서울", L";025", L"025", L"서울", std::nullopt},
};

class SettingsTest : public ::testing::TestWithParam<Case> {
 protected:
  qv::test::TempDir dir_;
  qv::test::ScopedCurrentDir cd_{dir_.path()};
};

TEST_P(SettingsTest, ReadsCompletesAndRewrites) {
  const Case& c = GetParam();
  const std::wstring file = dir_.File(L"option_morvek_radio2.ini");
  const std::string before = c.before ? qv::test::ToAnsi(*c.before) : std::string();
  if (c.before) qv::test::WriteFileBytes(file, before);
  qv::FileHandle lock;
  if (c.access == Access::kLocked)
    lock.reset(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));

  qv::CSettings settings(c.default_line);
  settings.InitInstance(L"morvek_radio2");
  EXPECT_EQ(settings.FileName(), L"option_morvek_radio2.ini");
  EXPECT_EQ(settings.Get_(1), c.local_code);
  EXPECT_EQ(settings.Get_(2), c.area_name);
  for (int16_t idx : {0, 3, -1}) EXPECT_EQ(settings.Get_(idx), L"") << idx;

  lock.reset();
  EXPECT_EQ(qv::test::ReadFileBytes(file), c.after ? qv::test::ToAnsi(*c.after) : before);
}

INSTANTIATE_TEST_SUITE_P(OptionFiles, SettingsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return "case" + std::to_string(info.index);
                         });

TEST(SettingsFileTest, DefaultLineIsWrittenInTheAnsiCodePage) {
  qv::test::TempDir dir;
  qv::test::ScopedCurrentDir cd(dir.path());
  qv::CSettings morvek(kMorvekDefault);
  morvek.InitInstance(L"morvek_radio");
  EXPECT_EQ(qv::test::ReadFileBytes(dir.File(L"option_morvek_radio.ini")), "\x3B\x30\x30\x38\x3B\x93\x8C\x8B\x9E");
  qv::CSettings quilby(kQuilbyDefault);
  quilby.InitInstance(L"quilby_radio3");
  EXPECT_EQ(qv::test::ReadFileBytes(dir.File(L"option_quilby_radio3.ini")),
            "\x3B\x74\x6F\x6B\x79\x6F\x3B\x93\x8C\x8B\x9E");
}

TEST(SettingsFileTest, NothingIsWrittenThatTheCodePageCannotHold) {
  qv::test::TempDir dir;
  qv::test::ScopedCurrentDir cd(dir.path());
  const std::wstring file = dir.File(L"option_morvek_radio.ini");
  // No file, and defaults that cannot be written: no file is made.
  qv::CSettings hangul(L";008;서울");
  hangul.InitInstance(L"morvek_radio");
  EXPECT_EQ(hangul.Get_(2), L"서울");
  EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);

  qv::CSettings settings(kMorvekDefault);
  settings.InitInstance(L"morvek_radio");
  EXPECT_THROW(settings.Set_(2, L"서울"), qv::Error);
  EXPECT_EQ(settings.Get_(2), L"서울");
  EXPECT_EQ(qv::test::ReadFileBytes(file), qv::test::ToAnsi(kMorvekDefault));
}

TEST(SettingsFileTest, AFolderInPlaceOfTheFileGivesTheDefaults) {
  qv::test::TempDir dir;
  qv::test::ScopedCurrentDir cd(dir.path());
  ASSERT_TRUE(CreateDirectoryW(dir.File(L"option_quilby_radio.ini").c_str(), nullptr));
  qv::CSettings settings(kQuilbyDefault);
  settings.InitInstance(L"quilby_radio");
  EXPECT_EQ(settings.Get_(1), L"tokyo");
  EXPECT_EQ(settings.Get_(2), L"東京");
}

TEST(SettingsFileTest, SetWritesTheFieldAndReportsAFailedWrite) {
  qv::test::TempDir dir;
  qv::test::ScopedCurrentDir cd(dir.path());
  qv::CSettings settings(kMorvekDefault);
  settings.InitInstance(L"morvek_radio");
  settings.Set_(2, L"大阪");
  settings.Set_(1, L"025");
  settings.Set_(3, L"ignored");
  EXPECT_EQ(qv::test::ReadFileBytes(dir.File(L"option_morvek_radio.ini")), qv::test::ToAnsi(L";025;大阪"));

  // A second InitInstance reads the file anew.
  settings.InitInstance(L"morvek_radio");
  EXPECT_EQ(settings.Get_(2), L"大阪");

  // Only fields 1 and 2 can be set: any other index leaves the file as it
  // is, field 0 and all.
  const std::string kept = qv::test::ToAnsi(L"x;025;大阪");
  qv::test::WriteFileBytes(dir.File(L"option_morvek_radio.ini"), kept);
  settings.InitInstance(L"morvek_radio");
  for (int16_t idx : {0, 3, -1}) {
    settings.Set_(idx, L"京都");
    EXPECT_EQ(qv::test::ReadFileBytes(dir.File(L"option_morvek_radio.ini")), kept) << idx;
  }

  qv::FileHandle lock(CreateFileW(dir.File(L"option_morvek_radio.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(lock);
  EXPECT_THROW(settings.Set_(1, L"026"), qv::Error);
}

}  // namespace
