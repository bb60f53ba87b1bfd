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

// Script errors make the script host end silently with exit code 0, so the
// script prints an end marker and the test looks for it. Typed BSTR arrays
// cannot be indexed by Wine's VBScript; only their type is checked.
const wchar_t kScript[] =
    L"Set m = CreateObject(\"Tellspire.qv_quilby_radio\")\r\n"
    L"WScript.Echo \"count=\" & m.Get_CategoryNum()\r\n"
    L"On Error Resume Next\r\n"
    L"s = m.Get_SourceName()\r\n"
    L"WScript.Echo \"error=\" & Hex(Err.Number) & \" \" & Err.Description\r\n"
    L"On Error GoTo 0\r\n"
    L"WScript.Echo \"init=\" & CInt(m.InitInstance(\"qv-test\", \"127.0.0.1:9\", 1000, 1000, 1000))\r\n"
    L"WScript.Echo \"source=\" & m.Get_SourceName()\r\n"
    L"WScript.Echo \"category1=\" & m.Get_CategoryName(1)\r\n"
    L"WScript.Echo \"category5=[\" & m.Get_CategoryName(5) & \"]\"\r\n"
    L"WScript.Echo \"count=\" & m.Get_CategoryNum(\"x\")\r\n"
    L"WScript.Echo \"make0=\" & CInt(m.Make_NewsList(0)) & \" make1=\" & CInt(m.Make_NewsList(1))\r\n"
    L"WScript.Echo \"news=\" & m.Get_NewsNum(1) & \" [\" & m.Get_Title(1, 1) & \"]\"\r\n"
    L"WScript.Echo \"arrays=\" & VarType(m.Get_CategoryNames()) & \" \" & VarType(m.Get_Option())\r\n"
    L"m.ExitInstance\r\n"
    L"WScript.Echo \"end\"\r\n";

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
  std::vector<std::wstring> lines;
  std::wstring line;
  for (wchar_t c : qv::test::FromAnsi(output)) {
    if (c != L'\r' && c != L'\n') {
      line.push_back(c);
    } else if (!line.empty()) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);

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
  // The script's option file lands in its current folder.
  EXPECT_EQ(qv::test::ReadFileBytes(dir.File(L"option_quilby_radio.ini")), qv::test::ToAnsi(L";tokyo;東京"));
  EXPECT_EQ(qv::test::Regsvr32(build, true), 0u);
}

}  // namespace
