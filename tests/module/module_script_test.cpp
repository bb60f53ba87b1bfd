// A late-bound host: Wine's script host creates a module by ProgID and
// calls it by name, as a VBScript host would.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ole.h"
#include "tests/support/module_support.h"
#include "tests/support/testsupport.h"

namespace {

// The script writes its results to a UTF-16 file, never to its standard
// output: Wine's 32-bit script host overruns its buffer when it echoes a
// line of Japanese text into a pipe, and crashes later on. Script errors
// make the script host end silently with exit code 0, so the script writes
// an end marker and the test looks for it. Typed BSTR arrays cannot be
// indexed by Wine's VBScript; only their type is checked.
const wchar_t kScript[] =
    L"Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
    L"Set results = fso.CreateTextFile(\"results.txt\", True, True)\r\n"
    L"Set m = CreateObject(\"Tellspire.qv_quilby_radio\")\r\n"
    L"results.WriteLine \"count=\" & m.Get_CategoryNum()\r\n"
    L"On Error Resume Next\r\n"
    L"s = m.Get_SourceName()\r\n"
    L"results.WriteLine \"error=\" & Hex(Err.Number) & \" \" & Err.Description\r\n"
    L"On Error GoTo 0\r\n"
    L"results.WriteLine \"init=\" & CInt(m.InitInstance(\"qv-test\", \"127.0.0.1:9\", 1000, 1000, 1000))\r\n"
    L"results.WriteLine \"source=\" & m.Get_SourceName()\r\n"
    L"results.WriteLine \"category1=\" & m.Get_CategoryName(1)\r\n"
    L"results.WriteLine \"category5=[\" & m.Get_CategoryName(5) & \"]\"\r\n"
    L"results.WriteLine \"count=\" & m.Get_CategoryNum(\"x\")\r\n"
    L"results.WriteLine \"make0=\" & CInt(m.Make_NewsList(0)) & \" make1=\" & CInt(m.Make_NewsList(1))\r\n"
    L"results.WriteLine \"news=\" & m.Get_NewsNum(1) & \" [\" & m.Get_Title(1, 1) & \"]\"\r\n"
    L"results.WriteLine \"arrays=\" & VarType(m.Get_CategoryNames()) & \" \" & VarType(m.Get_Option())\r\n"
    L"m.ExitInstance\r\n"
    L"results.WriteLine \"end\"\r\n"
    L"results.Close\r\n";

// The lines of a UTF-16 (little-endian) file after its byte order mark.
std::vector<std::wstring> Utf16Lines(const std::string& bytes) {
  std::wstring text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(
        static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  std::vector<std::wstring> lines;
  std::wstring line;
  for (wchar_t c : text) {
    if (c != L'\r' && c != L'\n') {
      line.push_back(c);
    } else if (!line.empty()) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(ModuleScriptTest, ScriptHostCallsTheModuleByName) {
  const auto& build = qv::test::ExpectedBuildNamed(L"qv_quilby_radio");
  ASSERT_EQ(qv::test::Regsvr32(build, false), 0u);

  qv::test::TempDir dir;
  // In the ANSI code page (932): Wine's script host reads no UTF-16 script.
  const std::string bytes = qv::test::ToAnsi(kScript);
  qv::test::WriteFileBytes(dir.File(L"module.vbs"), bytes);
  std::string output;
  DWORD code = qv::test::RunProcess(L"cscript.exe //nologo \"" + dir.File(L"module.vbs") + L"\"", &output, dir.path());
  EXPECT_EQ(code, 0u);
  // A script host that ended early may have left no file: no lines then.
  const std::wstring results = dir.File(L"results.txt");
  const std::vector<std::wstring> lines = GetFileAttributesW(results.c_str()) == INVALID_FILE_ATTRIBUTES
                                              ? std::vector<std::wstring>{}
                                              : Utf16Lines(qv::test::ReadFileBytes(results));
  const std::vector<std::wstring> expected = {
      L"count=4",
      L"error=8000FFFF Get_SourceName: the option settings need InitInstance first",
      L"init=-1",
      L"source=Quilby ラジオ番組表(東京)",
      L"category1=今日のAM",
      L"category5=[]",
      L"count=4",
      L"make0=0 make1=-1",
      L"news=0 []",
      L"arrays=8200 8200",
      L"end",
  };
  EXPECT_EQ(lines, expected) << output;
  // Nor did the script host write anything of its own, such as an error.
  EXPECT_EQ(output, "");
  // The script's option file lands in its current folder.
  EXPECT_EQ(qv::test::ReadFileBytes(dir.File(L"option_quilby_radio.ini")), qv::test::ToAnsi(L";tokyo;東京"));
  EXPECT_EQ(qv::test::Regsvr32(build, true), 0u);
}

}  // namespace
