/*
 * Describes the six builds a host should see and gives the module tests their tools: running a
 * process and capturing its output, running regsvr32, and snapshotting registry keys under
 * HKEY_CLASSES_ROOT. ExpectedBuilds is the one table; ProgId, DllPath, Regsvr32 and
 * RegistrySnapshot all derive their names, paths and key paths from an entry's class_name and GUID
 * strings. Regsvr32 goes through RunProcess, and RegistrySnapshot goes through the recursive Walk.
 */
#include "tests/support/module_support.h"

#include <objbase.h>

#include <stdexcept>

#include "core/ansi.h"
#include "core/unique_handle.h"
#include "tests/support/testsupport.h"

namespace qv::test {

// The function-local statics are built on the first call and returned by reference, so references
// to entries stay valid for the rest of the run. Each entry gets its own copy of the shared
// category vector, and its fields follow ExpectedBuild's order: class, settings key, CLSID, IID,
// LIBID, categories, default local code, display name.
const std::vector<ExpectedBuild>& ExpectedBuilds() {
  static const std::vector<std::wstring> morvek = {L"", L"今日の番組表", L"明日の番組表"};
  static const std::vector<std::wstring> quilby = {L"", L"今日のAM", L"明日のAM", L"今日のFM", L"明日のFM"};
  static const std::vector<ExpectedBuild> builds = {
      {L"qv_morvek_radio", L"morvek_radio", L"{9784CDA8-2CFA-4729-AB5A-DCAF3C738935}",
       L"{1FAC8D27-40B8-4A87-8BE6-0690C7FA530A}", L"{82CEACEE-EFD8-451B-91F5-0274C234FDFA}", morvek, L"008",
       L"Morvek ラジオ番組表"},
      {L"qv_morvek_radio2", L"morvek_radio2", L"{2B646AB1-9F84-4437-A4E7-05301A6F4A33}",
       L"{2564BFAD-4142-4FF3-8E56-4548988587EF}", L"{6393518F-2AA8-4671-90C2-A8392402AF44}", morvek, L"008",
       L"Morvek ラジオ番組表"},
      {L"qv_morvek_radio3", L"morvek_radio3", L"{B57B01B0-ADDD-4D15-B415-E8D91D6CA5F0}",
       L"{49471F54-C211-44AB-983F-984FBF6DE1D0}", L"{F8F4C6EE-B19B-4ABD-AB4C-D5C26C093CAF}", morvek, L"008",
       L"Morvek ラジオ番組表"},
      {L"qv_quilby_radio", L"quilby_radio", L"{F2738117-B333-4902-84D2-35891B57C084}",
       L"{49DB91E6-7289-4357-9E19-E1813CB73DD4}", L"{D6225322-1A6A-4823-9B4E-4CDECABAD4E1}", quilby, L"tokyo",
       L"Quilby ラジオ番組表"},
      {L"qv_quilby_radio2", L"quilby_radio2", L"{2A79D820-B4BD-4E57-A2A1-A7FE33758CE8}",
       L"{65409D04-3058-4C19-904D-7A9774F82496}", L"{8AF47BB7-0736-4702-B9B1-9B5781C8D5B0}", quilby, L"tokyo",
       L"Quilby ラジオ番組表"},
      {L"qv_quilby_radio3", L"quilby_radio3", L"{300CF254-3ADE-480C-8596-43CD731A4A25}",
       L"{6D08C7C3-0C39-49F8-94C3-2256850E7016}", L"{B81DA5E8-7C5B-438B-B176-76E185905299}", quilby, L"tokyo",
       L"Quilby ラジオ番組表"},
  };
  return builds;
}

void PrintTo(const ExpectedBuild& build, std::ostream* os) { *os << Narrow(build.class_name); }

// Linear search with an exact, case-sensitive match on the class name; an unknown name throws
// rather than returning a sentinel entry.
const ExpectedBuild& ExpectedBuildNamed(const std::wstring& class_name) {
  for (const auto& b : ExpectedBuilds())
    if (class_name == b.class_name) return b;
  throw std::runtime_error("no such build");
}

// For example, "qv_morvek_radio" gives "Tellspire.qv_morvek_radio".
std::wstring ProgId(const ExpectedBuild& build) { return std::wstring(L"Tellspire.") + build.class_name; }
std::wstring DllPath(const ExpectedBuild& build) {
  // For example, "qv_quilby_radio2" gives "bin\qv_quilby_radio2.dll", resolved by BuildPath.
  return BuildPath(std::wstring(L"bin\\") + build.class_name + L".dll");
}

GUID ToGuid(const wchar_t* text) {
  GUID g;
  // CLSIDFromString takes a non-const pointer, hence the const_cast; text it cannot parse throws
  // instead of leaving g unset.
  if (FAILED(CLSIDFromString(const_cast<LPOLESTR>(text), &g))) throw std::runtime_error("bad GUID text");
  return g;
}

DWORD RunProcess(const std::wstring& command_line, std::string* output, const std::wstring& folder) {
  // The pipe is created inheritable, and the next step clears inheritance on the read end, so only
  // the write end passes to the child.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  qv::KernelHandle read_end, write_end;
  if (output) {
    if (!CreatePipe(read_end.Receive(), write_end.Receive(), &inherit, 0))
      throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (output) {
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write_end.get();
    si.hStdError = write_end.get();
    // STARTF_USESTDHANDLES takes all three handles from si, so standard input must be passed
    // through explicitly.
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command-line buffer, so it gets a writable copy.
  std::wstring line = command_line;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, output ? TRUE : FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &si, &pi))
    throw std::runtime_error("CreateProcess failed");
  qv::KernelHandle process(pi.hProcess), thread(pi.hThread);
  if (output) {
    // Our copy of the write end goes first, so that the read sees the end
    // of the output when the child exits.
    write_end.reset();
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(read_end.get(), buf, sizeof buf, &got, nullptr) && got > 0) output->append(buf, got);
  }
  // When output is captured, the read loop has already run until the pipe closed; the wait still
  // makes sure the exit code is final and not STILL_ACTIVE.
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return code;
}

DWORD Regsvr32(const ExpectedBuild& build, bool unregister) {
  // For example, unregister=true gives: regsvr32.exe /u /s "<dll path>".
  return RunProcess(std::wstring(L"regsvr32.exe ") + (unregister ? L"/u " : L"") + L"/s \"" + DllPath(build) + L"\"");
}

namespace {

// Depth-first walk that records the key itself as "(key)" and each value under "key\name". A key
// that cannot be opened adds nothing, so a missing registration leaves the map unchanged.
void Walk(HKEY root, const std::wstring& path, std::map<std::wstring, std::wstring>& out) {
  qv::RegKey key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return;
  out[path] = L"(key)";
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD name_len = 256, type = 0, size = 0;
    BYTE data[2048];
    size = sizeof data;
    if (RegEnumValueW(key.get(), i, name, &name_len, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    std::wstring value;
    // String data is taken as its full byte length in wide characters, and trailing nulls are
    // stripped after this branch. Other types are recorded only by type and size; for example, a
    // REG_DWORD gives "type 4, 4 bytes".
    if (type == REG_SZ || type == REG_EXPAND_SZ)
      value.assign(reinterpret_cast<wchar_t*>(data), size / sizeof(wchar_t));
    else
      value = L"type " + std::to_wstring(type) + L", " + std::to_wstring(size) + L" bytes";
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    out[path + L"\\" + name] = value;
  }
  std::vector<std::wstring> subkeys;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD name_len = 256;
    if (RegEnumKeyExW(key.get(), i, name, &name_len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.emplace_back(name, name_len);
  }
  // Subkey names are collected first and the key is closed before recursing, so the descent never
  // holds a parent's handle open.
  key.reset();
  for (const auto& s : subkeys) Walk(root, path + L"\\" + s, out);
}

}  // namespace

std::map<std::wstring, std::wstring> RegistrySnapshot(const ExpectedBuild& build) {
  std::map<std::wstring, std::wstring> out;
  // Because std::map keeps its keys sorted, two snapshots of the same state compare equal with ==.
  Walk(HKEY_CLASSES_ROOT, std::wstring(L"CLSID\\") + build.clsid, out);
  Walk(HKEY_CLASSES_ROOT, ProgId(build), out);
  Walk(HKEY_CLASSES_ROOT, std::wstring(L"TypeLib\\") + build.libid, out);
  Walk(HKEY_CLASSES_ROOT, std::wstring(L"Interface\\") + build.iid, out);
  return out;
}

std::string Narrow(const std::wstring& text) {
  std::string s;
  for (wchar_t c : text) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return s;
}

std::string ToAnsi(const std::wstring& text) { return qv::ToAnsi(text); }
std::wstring FromAnsi(const std::string& bytes) {
  return qv::FromAnsi(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace qv::test
