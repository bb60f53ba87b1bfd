/*
 * Reads the generated morvek test pages and the expected title lines stored beside them. ReadPage
 * decodes a file below the source folder from raw bytes into wide text with a chosen code page.
 * ReadExpected reuses it with UTF-8 on the NAME.lines.txt next to a page. ListedAt then filters
 * those lines for a given minute.
 */
#include "tests/morvek/morvek_samples.h"

#include <windows.h>

#include "tests/support/testsupport.h"

namespace qv::test::morvek {

std::wstring ReadPage(const std::wstring& source_relative, unsigned code_page) {
  const std::string bytes = ReadFileBytes(SourcePath(source_relative));
  if (bytes.empty()) return {};
  // The first call passes no buffer and only measures the length; the second call fills it. If
  // decoding fails, n is 0 and the page comes back empty.
  const int n = MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(n, L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  return text;
}

std::vector<ExpectedLine> ReadExpected(const std::wstring& page_source_relative) {
  // "samples/morvek/tokyo_day.html" becomes "samples/morvek/tokyo_day.lines.txt".
  const std::wstring name = page_source_relative.substr(0, page_source_relative.rfind(L'.')) + L".lines.txt";
  const std::wstring text = ReadPage(name, CP_UTF8);
  std::vector<ExpectedLine> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(L'\n', at);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring row = text.substr(at, end - at);
    // Skipping past the newline ends the loop after a last row that has no newline, because end
    // then equals the size.
    at = end + 1;
    const size_t tab = row.find(L'\t');
    // Rows without a tab, such as blank ones, are skipped.
    if (tab == std::wstring::npos) continue;
    const std::wstring minutes = row.substr(0, tab);
    lines.push_back({minutes == L"-" ? -1 : std::stoi(minutes), row.substr(tab + 1)});
  }
  return lines;
}

std::vector<std::wstring> ListedAt(const std::vector<ExpectedLine>& expected, int32_t minutes) {
  std::vector<std::wstring> listed;
  // A programme with end -1 always stays; others stay only while their end is later than
  // `minutes`.
  for (const auto& e : expected)
    if (e.end < 0 || e.end > minutes) listed.push_back(e.line);
  if (listed.size() == expected.size() && !listed.empty()) {
    // The last programme of the page is the last of its column: "～" then
    // the blank before the station name.
    std::wstring& last = listed.back();
    const size_t tilde = last.find(L"～ ");
    // Only the "～" is erased; the blank after it stays.
    if (tilde != std::wstring::npos) last.erase(tilde, 1);
  }
  return listed;
}

}  // namespace qv::test::morvek
