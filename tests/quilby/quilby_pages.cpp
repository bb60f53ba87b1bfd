/*
 * Reads test pages from disk and decodes their bytes from code page 932 into wide text, either
 * from below the source folder or from a full path. It also counts how often a substring occurs in
 * such text.
 */
#include "tests/quilby/quilby_pages.h"

#include <windows.h>

#include "tests/support/testsupport.h"

namespace qv::test {

std::wstring ReadQuilbyPage(const std::wstring& source_relative) {
  return ReadQuilbyPageAt(SourcePath(source_relative));
}

std::wstring ReadQuilbyPageAt(const std::wstring& path) {
  const std::string bytes = ReadFileBytes(path);
  // An empty or unreadable file returns empty text without calling the conversion.
  if (bytes.empty()) return std::wstring();
  const int n = MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(n, L'\0');
  MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  return text;
}

int32_t CountOf(const std::wstring& text, const std::wstring& what) {
  int32_t count = 0;
  // Each search resumes past the previous match, so matches never overlap: "aa" occurs once in
  // "aaa".
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

}  // namespace qv::test
