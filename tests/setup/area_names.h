// The AreaName column of the setup program's area table, read from the
// table in the source folder, for the tests to hold the program's lists to.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace qv::test {

inline std::vector<std::wstring> AreaNamesFromTable() {
  std::string table = ReadFileBytes(SourcePath(L"setup\\area_table.txt"));
  std::vector<std::wstring> names;
  for (size_t at = 0; at < table.size();) {
    size_t end = table.find('\n', at);
    if (end == std::string::npos) end = table.size();
    std::string line = table.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    line = line.substr(0, line.find('\t'));
    std::wstring name(line.size(), L'\0');
    name.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                                        name.data(), static_cast<int>(name.size()))));
    names.push_back(name);
  }
  return names;
}

}  // namespace qv::test
