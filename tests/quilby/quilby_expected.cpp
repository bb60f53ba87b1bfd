/*
 * Turns the UTF-8 .lines.txt beside each quilby fixture into ExpectedProgramme records. It then
 * derives the title lists and contents text the parser must give. ReadExpectedLines builds the
 * records; the other functions only transform them.
 */
#include "tests/quilby/quilby_expected.h"

#include <windows.h>

#include "tests/support/testsupport.h"

namespace qv::test {
namespace {

std::wstring FromUtf8(const std::string& bytes) {
  if (bytes.empty()) return std::wstring();
  // The first call only measures the length; the second call decodes into the sized buffer.
  const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  return text;
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t at) {
  // Starting with one empty part gives n+1 parts for n separators, so "a\tb\t" becomes
  // {"a","b",""}.
  std::vector<std::wstring> parts(1);
  for (wchar_t c : text) {
    if (c == at)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

}  // namespace

std::vector<ExpectedProgramme> ReadExpectedLines(const std::wstring& fixture) {
  std::vector<ExpectedProgramme> all;
  for (const auto& line :
       Split(FromUtf8(ReadFileBytes(SourcePath(L"tests/quilby/fixtures/" + fixture + L".lines.txt"))), L'\n')) {
    // This skips blank lines, including the empty part after a final newline.
    if (line.empty()) continue;
    const auto f = Split(line, L'\t');
    // at() throws std::out_of_range when a line has fewer than four tab fields; extra fields are
    // ignored.
    all.push_back({f.at(0), f.at(1), f.at(2), f.at(3)});
  }
  return all;
}

std::vector<std::wstring> TitleLines(const std::vector<ExpectedProgramme>& all) {
  std::vector<std::wstring> lines;
  for (const auto& p : all) lines.push_back(p.none_ended);
  return lines;
}

std::vector<std::wstring> TitleLinesAt(const std::vector<ExpectedProgramme>& all, const std::wstring& now) {
  std::vector<const ExpectedProgramme*> listed;
  for (const auto& p : all)
    if (p.end.empty() || p.end[0] == L'0' || p.end > now) listed.push_back(&p);
  std::vector<std::wstring> lines;
  // Once any programme has dropped out, every listed line uses its some_ended form.
  for (const auto* p : listed) lines.push_back(listed.size() < all.size() ? p->some_ended : p->none_ended);
  return lines;
}

std::wstring ContentsText(const std::wstring& icons) {
  if (icons.empty()) return L"\r\n";
  std::wstring mended = icons;
  // The generator's only time among the icon texts.
  const std::wstring dotted = L"9・30";
  // The search resumes at the replaced spot; "9:30" cannot match again, so the loop ends.
  for (size_t at = mended.find(dotted); at != std::wstring::npos; at = mended.find(dotted, at))
    mended.replace(at, dotted.size(), L"9:30");
  return L"\r\n[番組属性] &rr;" + mended + L"\r\n\r\n";
}

}  // namespace qv::test
