// Splitting a text at every separator, as the option line and the category
// lists need it: n separators give n + 1 fields, empty ones included.
#pragma once

#include <string>
#include <vector>

namespace qv {

inline std::vector<std::wstring> SplitText(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> fields;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    if (end == std::wstring::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace qv
