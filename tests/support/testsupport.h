// What every test program needs of its surroundings: the project's folders
// as Wine paths, the loopback test server, temporary folders and COM.
#pragma once

#include <string>

namespace qv::test {

// "Z:\..." for a path below the source or build folder (the ctest
// environment's QV_SOURCE_DIR and QV_BUILD_DIR; Wine maps Z: to /).
std::wstring SourcePath(const std::wstring& relative);
std::wstring BuildPath(const std::wstring& relative);
std::wstring UnixToWine(const std::string& unix_path);

// A file's whole content as bytes.
std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);

// A fresh empty folder below the build folder, removed with its content on
// destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// Makes `dir` the process's current folder for this scope.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::wstring& dir);
  ~ScopedCurrentDir();
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::wstring previous_;
};

}  // namespace qv::test
