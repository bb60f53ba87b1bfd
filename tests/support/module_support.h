// What the module tests share: the six builds as a host sees them, the
// system's registration tool, and a look at the registry keys a
// registration owns.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace qv::test {

struct ExpectedBuild {
  const wchar_t* class_name;
  const wchar_t* settings_key;
  const wchar_t* clsid;
  const wchar_t* iid;
  const wchar_t* libid;
  std::vector<std::wstring> categories;  // element 0 empty
  const wchar_t* default_local_code;
  const wchar_t* display_name;
};

// Test messages name a build by its class.
void PrintTo(const ExpectedBuild& build, std::ostream* os);

const std::vector<ExpectedBuild>& ExpectedBuilds();
const ExpectedBuild& ExpectedBuildNamed(const std::wstring& class_name);

std::wstring ProgId(const ExpectedBuild& build);
std::wstring DllPath(const ExpectedBuild& build);
GUID ToGuid(const wchar_t* text);

// Runs a command line to its end; answers its exit code. `output`, when
// given, receives what it wrote to its standard output; `folder`, when not
// empty, is its current folder.
DWORD RunProcess(const std::wstring& command_line, std::string* output = nullptr, const std::wstring& folder = L"");
// regsvr32 /s (or /u /s) on the build's DLL; answers regsvr32's exit code.
DWORD Regsvr32(const ExpectedBuild& build, bool unregister);

// Every key and value below the registry keys that a build's registration
// owns (its CLSID, ProgID, type library and interface keys under
// HKEY_CLASSES_ROOT), as "key\name=value" lines; a missing key adds nothing.
std::map<std::wstring, std::wstring> RegistrySnapshot(const ExpectedBuild& build);

// An ASCII text for test messages (other characters become '?').
std::string Narrow(const std::wstring& text);

// Bytes of a text in the ANSI code page, and back.
std::string ToAnsi(const std::wstring& text);
std::wstring FromAnsi(const std::string& bytes);

}  // namespace qv::test
