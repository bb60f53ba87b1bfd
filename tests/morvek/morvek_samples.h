// The generated morvek pages and the title lines written beside them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test::morvek {

// A page below the source folder decoded with `code_page` (932 for the
// pages sent in Shift_JIS, as the module decodes what it fetched).
std::wstring ReadPage(const std::wstring& source_relative, unsigned code_page = 932);

struct ExpectedLine {
  int32_t end;        // minutes from the table's first row to the end; -1: a column's last
  std::wstring line;  // the title line while some programme has ended
};
// NAME.lines.txt beside the page NAME.html.
std::vector<ExpectedLine> ReadExpected(const std::wstring& page_source_relative);

// The title lines listed `minutes` after the table's first row (negative
// before it): a programme stays while its end lies in a later minute; when
// every programme stays, the last line shows its start alone.
std::vector<std::wstring> ListedAt(const std::vector<ExpectedLine>& expected, int32_t minutes);

}  // namespace qv::test::morvek
