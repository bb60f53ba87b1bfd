// Small morvek programme-table pages for the tests, built from their parts
// so that each test shows only the cells it is about.
#pragma once

#include <string>

namespace qv::test::morvek {

inline const std::wstring kList1 = L"<!------------------- LIST1 ------------------->";

inline std::wstring Station(const std::wstring& name) { return L"<TH align=middle CLASS = station>" + name + L"</TH>"; }
inline std::wstring LinkedStation(const std::wstring& name) {
  return L"<TH align=middle CLASS = station><A HREF =\"/st/1\"><font color=\"#ffffff\">" + name + L"</font></A></TH>";
}

// A programme cell with its time cell: row span, genre code, start time and
// raw title.
inline std::wstring Program(int span, const std::wstring& code, const std::wstring& time, const std::wstring& title) {
  return L"<TD ROWSPAN =" + std::to_wstring(span) + L" CLASS = genre" + code + L"><TT>" + time + L"　" + title +
         L"</TT></TD>";
}
inline std::wstring Filler(int span) {
  return L"<TD ROWSPAN =" + std::to_wstring(span) + L" CLASS = empty><TT>&nbsp;</TT></TD>";
}
inline std::wstring Row(const std::wstring& cells) { return L"<TR>" + cells + L"</TR>"; }

// Header row with the stations, the LIST1 marker, then the table rows.
inline std::wstring Page(const std::wstring& stations, const std::wstring& rows) {
  return L"<HTML><BODY><TABLE><TR><TH>&nbsp;</TH>" + stations + L"</TR>" + kList1 + rows + L"</TABLE></BODY></HTML>";
}

}  // namespace qv::test::morvek
