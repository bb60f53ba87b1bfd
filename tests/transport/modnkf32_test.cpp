// modNkf32 over the real Nkf32.dll.
#include "module/transport/nkf.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/error.h"
#include "core/unique_handle.h"
#include "tests/support/testsupport.h"
#include "tests/transport/hex.h"

namespace {

using qv::modNkf32::ConvertByNkf;
using qv::modNkf32::TrimAtNul;
using qv::test::Bytes;
using qv::test::Hex;
using qv::test::Str;

// ConvertByNkf appends the terminating zero to the caller's own vector, so the input grows to
// three bytes. The count it returns covers only the two converted bytes, not the terminator.
TEST(ConvertByNkf, TerminatesTheInputInTheCallersArray) {
  std::vector<uint8_t> input = Bytes("AB"), output;
  EXPECT_EQ(ConvertByNkf(input, output, L"s"), 2);
  EXPECT_EQ(input, Bytes(Hex("41 42 00")));
  EXPECT_EQ(Str(output), "AB");
}

TEST(ConvertByNkf, MakesTheOutputWithTheRoomTheOptionAsksFor) {
  // n = 3 once the terminator is added: 2n + 1 for "s" or "S", 4n + 1 for
  // "je" ("j" first), n + 1 without a letter.
  const std::pair<const wchar_t*, size_t> cases[] = {{L"s", 7}, {L"S", 7}, {L"e", 7}, {L"je", 13}, {L"", 4}};
  for (auto [option, room] : cases) {
    std::vector<uint8_t> input = Bytes("AB"), output;
    ConvertByNkf(input, output, option);
    // The test checks capacity, not size: Str(output) is the two-byte text, yet the room reserved
    // for the option stays. So for "je" ('j' wins over 'e'), n = 3 gives 4 * 3 + 1 = 13.
    EXPECT_EQ(output.capacity(), room) << option;
  }
}

// A zero already in last place counts as the terminator, so no second zero is added.
TEST(ConvertByNkf, InputEndingInZeroIsNotExtended) {
  std::vector<uint8_t> input = Bytes(Hex("41 42 00")), output;
  ConvertByNkf(input, output, L"s");
  EXPECT_EQ(input, Bytes(Hex("41 42 00")));
}

TEST(ConvertByNkf, ConvertsOnlyUpToAZeroInside) {
  std::vector<uint8_t> input = Bytes(Hex("41 00 42")), output;
  // The inner zero ends the conversion after one byte. The trailing zero is still appended,
  // because the last byte was not zero.
  EXPECT_EQ(ConvertByNkf(input, output, L"s"), 1);
  EXPECT_EQ(Str(output), "A");
  EXPECT_EQ(input, Bytes(Hex("41 00 42 00")));
}

// Empty input returns 0 before anything is done. No terminator is added and the output keeps its
// earlier bytes.
TEST(ConvertByNkf, EmptyInputLeavesBothArraysAlone) {
  std::vector<uint8_t> input, output = Bytes("kept");
  EXPECT_EQ(ConvertByNkf(input, output, L"s"), 0);
  EXPECT_TRUE(input.empty());
  EXPECT_EQ(Str(output), "kept");
}

TEST(ConvertByNkf, ConvertsEucJpToShiftJis) {
  std::vector<uint8_t> input = Bytes(Hex("c8 d6 c1 c8 c9 bd")), output;
  // Each two-byte character stays two bytes, so the count is the six output bytes.
  EXPECT_EQ(ConvertByNkf(input, output, L"s"), 6);
  EXPECT_EQ(output, Bytes(Hex("94 d4 91 67 95 5c")));
}

TEST(TrimAtNul, CutsBeforeTheFirstZero) {
  const std::pair<const char*, const char*> cases[] = {
      {"41 42 00 00", "41 42"}, {"01 02 03", "01 02 03"}, {"00 41", ""}, {"", ""}};
  for (auto [in, out] : cases) {
    std::vector<uint8_t> bytes = Bytes(Hex(in));
    // The returned length is an int32_t. A leading zero or an empty array both give 0.
    EXPECT_EQ(TrimAtNul(bytes), static_cast<int32_t>(Hex(out).size())) << in;
    EXPECT_EQ(bytes, Bytes(Hex(out))) << in;
  }
}

// Without Nkf32.dll beside the program the conversion throws qv::Error. The
// check runs in a copy of this program in a folder of its own, where the
// library cannot be found.
TEST(ConvertByNkf, MissingLibraryThrowsError) {
  // The child process inherits this variable and takes this branch. Its exit code, 0 only if every
  // expectation held, is all the parent sees.
  if (std::getenv("QV_NKF32_ABSENT")) {
    std::vector<uint8_t> input = Bytes("AB"), output;
    EXPECT_THROW(ConvertByNkf(input, output, L"s"), qv::Error);
    EXPECT_THROW(ConvertByNkf(input, output, L"s"), qv::Error);  // tried again, fails again
    return;
  }
  qv::test::TempDir dir;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The copy sits alone in a fresh folder, and the child's working folder is that folder too. So
  // neither the program's folder nor the current folder holds the library.
  std::wstring copy = dir.File(L"alone.exe");
  ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
  // The variable is set just before CreateProcessW, because a null environment argument gives the
  // child a copy of this one. It is cleared straight after, so later tests in this process do not
  // see it.
  SetEnvironmentVariableW(L"QV_NKF32_ABSENT", L"1");
  // The filter makes the child run only this test.
  std::wstring command = L"\"" + copy + L"\" --gtest_filter=ConvertByNkf.MissingLibraryThrowsError";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  BOOL started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.path().c_str(), &si, &pi);
  SetEnvironmentVariableW(L"QV_NKF32_ABSENT", nullptr);
  ASSERT_TRUE(started);
  qv::KernelHandle process(pi.hProcess), thread(pi.hThread);
  WaitForSingleObject(process.get(), 60000);
  // The code starts at 1, so a failed GetExitCodeProcess counts as failure. A child still running
  // after the 60 s wait reports STILL_ACTIVE, which is also non-zero.
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  EXPECT_EQ(code, 0u);
}

}  // namespace
