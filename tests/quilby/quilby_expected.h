// What the generated fixture pages must give, as the page generator wrote it
// next to each page (fixtures/NAME.lines.txt, UTF-8, one programme a line).
#pragma once

#include <string>
#include <vector>

namespace qv::test {

struct ExpectedProgramme {
  std::wstring none_ended;  // title line while every programme is listed
  std::wstring some_ended;  // title line once some programme has left the list
  std::wstring icons;       // icon texts joined with ","
  std::wstring end;         // HH:MM of the next programme in the column, "" for the last
};

std::vector<ExpectedProgramme> ReadExpectedLines(const std::wstring& fixture);
// The list while nothing has ended.
std::vector<std::wstring> TitleLines(const std::vector<ExpectedProgramme>& all);
// The list at `now` (HH:MM on the evening of the broadcast day): programmes
// whose end lies after `now`, or after midnight, or that have no end.
std::vector<std::wstring> TitleLinesAt(const std::vector<ExpectedProgramme>& all, const std::wstring& now);
// The contents text of a programme with these icon texts.
std::wstring ContentsText(const std::wstring& icons);

}  // namespace qv::test
