// Reading the generated quilby pages in the tests.
#pragma once

#include <cstdint>
#include <string>

namespace qv::test {

// A page below the source folder, decoded from code page 932 as the module
// decodes what it fetched.
std::wstring ReadQuilbyPage(const std::wstring& source_relative);
// The same for a page at a full Wine path.
std::wstring ReadQuilbyPageAt(const std::wstring& path);
// How often `what` occurs in `text`.
int32_t CountOf(const std::wstring& text, const std::wstring& what);

}  // namespace qv::test
