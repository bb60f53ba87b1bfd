/*
 * Turns the ctest environment's QV_SOURCE_DIR and QV_BUILD_DIR into Wine paths on drive Z:, reads
 * and writes whole files through Win32 handles, and gives two scope-bound helpers. TempDir makes a
 * uniquely named folder under the build folder's tmp and deletes it with everything inside when
 * destroyed. ScopedCurrentDir remembers the current folder and puts it back on destruction.
 * Everything that builds on SourcePath or BuildPath, TempDir included, throws when run outside
 * ctest because the variable is missing.
 */
#include "tests/support/testsupport.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>

#include "core/unique_handle.h"

namespace qv::test {

// Each byte is widened on its own and each '/' becomes '\', so "/home/a/x" gives "Z:\home\a\x".
std::wstring UnixToWine(const std::string& unix_path) {
  std::wstring w = L"Z:";
  for (char c : unix_path) w.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return w;
}

// Slashes in `relative` are turned into backslashes too, so callers may write L"tests/x/a.html";
// an empty `relative` gives the base folder itself.
static std::wstring Below(const char* var, const std::wstring& relative) {
  const char* base = std::getenv(var);
  if (!base) throw std::runtime_error(std::string(var) + " is not set (run the tests through ctest)");
  std::wstring r = UnixToWine(base);
  if (!relative.empty()) r += L"\\" + relative;
  for (auto& c : r)
    if (c == L'/') c = L'\\';
  return r;
}

std::wstring SourcePath(const std::wstring& relative) { return Below("QV_SOURCE_DIR", relative); }
std::wstring BuildPath(const std::wstring& relative) { return Below("QV_BUILD_DIR", relative); }

std::string ReadFileBytes(const std::wstring& path) {
  qv::FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw std::runtime_error("cannot open file for reading");
  std::string bytes;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(file.get(), buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  qv::FileHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw std::runtime_error("cannot open file for writing");
  DWORD put = 0;
  BOOL ok = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  // Closes the handle before checking, so the file is released before any throw.
  file.reset();
  if (!ok || put != bytes.size()) throw std::runtime_error("cannot write file");
}

TempDir::TempDir() {
  std::wstring base = BuildPath(L"tmp");
  // Result not checked: the folder normally exists already, and if it truly cannot be made, the
  // CreateDirectoryW below fails and throws.
  CreateDirectoryW(base.c_str(), nullptr);
  // Shared by all TempDirs of the process; together with the process id it keeps parallel test
  // programs apart, and a name left over from an earlier run (ERROR_ALREADY_EXISTS) just moves on
  // to the next number.
  static unsigned counter = 0;
  for (;;) {
    path_ = base + L"\\t" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
    if (CreateDirectoryW(path_.c_str(), nullptr)) return;
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create temporary folder");
  }
}

static void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring full = dir + L"\\" + name;
      // Clears read-only, hidden and system attributes first so the delete below can succeed on
      // such entries.
      SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(full);
      else
        DeleteFileW(full.c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  // Runs after the content is gone; failures here and above are ignored.
  RemoveDirectoryW(dir.c_str());
}

TempDir::~TempDir() { RemoveTree(path_); }

ScopedCurrentDir::ScopedCurrentDir(const std::wstring& dir) {
  wchar_t buf[MAX_PATH * 2];
  DWORD n = GetCurrentDirectoryW(MAX_PATH * 2, buf);
  previous_.assign(buf, n);
  if (!SetCurrentDirectoryW(dir.c_str())) throw std::runtime_error("cannot change folder");
}
ScopedCurrentDir::~ScopedCurrentDir() { SetCurrentDirectoryW(previous_.c_str()); }

}  // namespace qv::test
