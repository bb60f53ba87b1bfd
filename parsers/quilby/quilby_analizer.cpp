#include "parsers/quilby/quilby_analizer.h"

#include <cstdint>
#include <cwchar>

#include "core/calendar.h"
#include "core/error.h"
#include "core/regexp.h"
#include "parsers/common/listings.h"

namespace qv::quilby {
namespace {

using listings::InStr;
using listings::InStrRev;

template <size_t N>
constexpr int32_t Length(const wchar_t (&)[N]) {
  return static_cast<int32_t>(N - 1);
}

constexpr wchar_t kSiteRoot[] = QV_QUILBY_SITE_ROOT;
constexpr wchar_t kAmPage[] = L"24.html";
constexpr wchar_t kFmPage[] = L"24fm.html";

// The listings day turns at four in the morning: a programme at 02:00 still
// belongs to the day before.
constexpr int kDayStartHour = 4;

// The programme grid stands in the table after the navigation marker; its
// last row, before the link marker, holds the page's footer links.
constexpr wchar_t kNaviMarker[] = L"<!--- navi-->";
constexpr wchar_t kTableTag[] = L"<table";
constexpr wchar_t kLinkMarker[] = L"<!--- link-->";
constexpr wchar_t kFooterRow[] = L"<tr";

// Header cell: 1 text before the link, 2 link target, 3 station name.
constexpr wchar_t kStationCellPattern[] = L"<td[^>]*>([^<]*)<a href='?([^>']+)'?>([^<]+)</a></td>";

// Only a bare table tag opens a programme sub-table: one that kept
// attributes through the cleaning is the page's own layout.
constexpr wchar_t kSubTableOpen[] = L"<table>";
constexpr wchar_t kSubTableClose[] = L"</table>";
constexpr wchar_t kProgramMark[] = L"&prg;";

// Icon image: 2 its alt text.
constexpr wchar_t kIconPattern[] = L"(<img alt='?([^> ']+)'? src=[^>]*>)";
// Time row: 1 start time, 2 title.
constexpr wchar_t kTimeRowPattern[] = L"<tr><td></td><td>([0-9]{2}:[0-9]{2}) ([^<]*)</td></tr>";

constexpr wchar_t kRowOpen[] = L"<tr>";
constexpr wchar_t kRowClose[] = L"</tr>";
// Grid cell: 2 row span, 3 colour, 4 cell text (group 1 is the attribute
// part as a whole).
constexpr wchar_t kGridCellPattern[] = L"<TD( rowspan='?([0-9]{1,4})'? bgcolor='?#([0-9a-f]{6})'?){0,1}>([^<]*)</TD>";

struct GenreColour {
  const wchar_t* colour;
  const wchar_t* genre;
};
// The site marks a programme's genre only by its cell colour.
constexpr GenreColour kGenreColours[] = {
    {L"ffffce", L"ドラマ"}, {L"ffcf9c", L"グルメ料理"}, {L"ffdddd", L"映画"},
    {L"ddffdd", L"音楽"},   {L"eeddff", L"スポーツ"},   {L"ddeeff", L"アニメ"},
};

constexpr wchar_t kAttributeHeading[] = L"[番組属性]";

constexpr listings::FieldLayout kLayout{ProgramRecord::kFieldCount, ProgramRecord::kGenre, ProgramRecord::kStationNo,
                                        ProgramRecord::kColumnOrdinal};

// Whether `text` holds `lower` (ASCII, lower case) in any case: a match of a
// pattern that begins with that literal is impossible without it, so the
// pattern call can be saved.
wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool ContainsNoCase(const std::wstring& text, const wchar_t* lower) {
  const size_t n = wcslen(lower);
  for (size_t i = 0; i + n <= text.size(); ++i) {
    size_t j = 0;
    while (j < n && AsciiLower(text[i + j]) == lower[j]) ++j;
    if (j == n) return true;
  }
  return false;
}

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = AsciiLower(c);
  return s;
}

std::wstring GenreOf(const std::wstring& colour) {
  const std::wstring lowered = Lower(colour);
  for (const auto& g : kGenreColours)
    if (lowered == g.colour) return g.genre;
  return std::wstring();
}

}  // namespace

CQuilbyAnalizer::CQuilbyAnalizer() : CListingsAnalizer(kLayout) {}

std::wstring CQuilbyAnalizer::RequestUrl(const std::wstring& local_code) {
  // Categories 1 and 2 read the AM grid, 3 and 4 the FM grid.
  const int page = (Category - 1) / 2 + 1;
  bool url_type = true;
  return std::wstring(kSiteRoot) + L"radio/" + local_code + L"/" + Get_ProgramDate(url_type) +
         (page == 1 ? kAmPage : kFmPage);
}

bool CQuilbyAnalizer::ParseFetchedPage() {
  CRegExp& reg = Reg();
  reg.SetPattern(kLineBreakPattern);
  PageText = listings::ReplaceByPieces(reg, PageText);
  if (!CutPage()) return false;
  CleanPage();
  return Parse_Stations() && Parse_Programs() && Parse_Grid();
}

bool CQuilbyAnalizer::CutPage() {
  const int32_t navi = InStr(1, PageText, kNaviMarker);
  if (navi == 0) return false;
  const int32_t table = InStr(navi + Length(kNaviMarker), PageText, kTableTag);
  if (table == 0) return false;
  const int32_t tag_end = InStr(table, PageText, L">");
  if (tag_end == 0) return false;
  const int32_t s = tag_end + 1;  // the first kept character
  const int32_t k = InStr(s, PageText, kLinkMarker);
  if (k == 0) return false;
  const int32_t r = InStrRev(PageText, kFooterRow, k - 1);  // the last "<tr" wholly before the marker
  if (r <= 1) return false;
  // The kept text ends two characters before that "<tr": the character in
  // front of the footer row goes with it. A "<tr" at or before the start of
  // the kept text leaves a negative length.
  if (r <= s) throw Error(E_INVALIDARG, L"the programme grid's last row lies before the grid");
  PageText = PageText.substr(s - 1, r - 1 - s);
  return true;
}

void CQuilbyAnalizer::CleanPage() {
  CRegExp& reg = Reg();
  for (const wchar_t* pattern : kCleaningPatterns) {
    reg.SetPattern(pattern);
    PageText = listings::ReplaceByPieces(reg, PageText);
  }
}

bool CQuilbyAnalizer::Parse_Stations() {
  const int32_t p = InStr(1, PageText, kRowOpen);
  if (p == 0) return false;
  const int32_t q = InStr(p, PageText, kRowClose);
  if (q == 0) return false;
  ScanPos = q + Length(kRowClose);
  const std::wstring header = PageText.substr(p - 1, q - p);

  CRegExp& reg = Reg();
  reg.SetPattern(kStationCellPattern);
  const RegMatches cells = reg.Execute(header);
  for (int32_t i = 0; i < cells.size(); ++i) {
    const RegMatch cell = cells[i];
    const std::wstring& before_link = cell.sub_matches.at(0);
    std::wstring name = cell.sub_matches.at(2);
    if (!before_link.empty()) name += L"(" + before_link + L")";
    Table.AddStation(std::move(name), cell.sub_matches.at(1));
  }
  return Table.StationCount() != 0;
}

bool CQuilbyAnalizer::Parse_Programs() {
  bool url_type = false;
  listings::RecordDay record_day(Get_ProgramDate(url_type));
  CRegExp& reg = Reg();

  // Every sub-table becomes "&prg;". The new text is built in one pass: the
  // mark holds no "<", so searching on from just after the mark finds what a
  // search in the old text from just after "</table>" finds.
  std::wstring out;
  int32_t uncopied = 1;  // PageText before this position is in `out`
  int32_t from = ScanPos;
  bool closed = true;
  for (;;) {
    const int32_t s = InStr(from, PageText, kSubTableOpen);
    if (s == 0) break;
    const int32_t e = InStr(s, PageText, kSubTableClose);
    if (e == 0) {
      closed = false;
      break;
    }
    const int32_t sub_start = s + Length(kSubTableOpen);
    std::wstring sub = PageText.substr(sub_start - 1, e - sub_start);

    const int32_t n = Table.AddRecord();

    if (ContainsNoCase(sub, L"<img")) {
      reg.SetPattern(kIconPattern);
      const RegMatches icons = reg.Execute(sub);
      std::wstring attributes;
      for (int32_t i = 0; i < icons.size(); ++i) attributes += L"," + icons[i].sub_matches.at(1);
      if (!attributes.empty()) attributes.erase(0, 1);
      Table.SetField(n, ProgramRecord::kAttributeList, std::move(attributes));
      if (!icons.empty()) sub = reg.Replace(sub, L"");
    }

    if (ContainsNoCase(sub, L"<tr><td></td><td>")) {
      reg.SetPattern(kTimeRowPattern);
      // Each match holds more than its time, so an unchanged text means the
      // sub-table has no time row.
      std::wstring start = reg.Replace(sub, L"$1");
      if (start != sub) {
        // The grid runs past midnight once; later programmes carry the next
        // calendar day.
        const std::wstring& day = record_day.For(Table.Field(n - 1, ProgramRecord::kStartTime), start);
        Table.SetField(n, ProgramRecord::kStartDateTime, day + L" " + start + L":00");
        Table.SetField(n, ProgramRecord::kStartTime, std::move(start));
        Table.SetField(n, ProgramRecord::kTitle, reg.Replace(sub, L"$2"));
      }
    }

    out.append(PageText, uncopied - 1, s - uncopied);
    out += kProgramMark;
    uncopied = e + Length(kSubTableClose);
    from = uncopied;
  }
  if (uncopied != 1) {
    out.append(PageText, uncopied - 1, std::wstring::npos);
    PageText = std::move(out);
  }
  return closed;
}

bool CQuilbyAnalizer::Parse_Grid() {
  listings::CoveredRows covered(Table.StationCount());
  int32_t row_number = 0;
  int32_t placed = 0;
  CRegExp& reg = Reg();
  while (placed < Table.RecordCount()) {
    const int32_t open = InStr(ScanPos, PageText, kRowOpen);
    if (open == 0) return false;
    const int32_t row_start = open + Length(kRowOpen);
    const int32_t close = InStr(row_start, PageText, kRowClose);
    if (close == 0) return false;
    ScanPos = close + Length(kRowClose);
    const std::wstring row = PageText.substr(row_start - 1, close - row_start);

    if (ContainsNoCase(row, L"<td")) {
      reg.SetPattern(kGridCellPattern);
      const RegMatches cells = reg.Execute(row);
      for (int32_t i = 0; i < cells.size(); ++i) {
        const RegMatch cell = cells[i];
        // Cells fill the columns that are free at this row from the left.
        const int16_t k = covered.FreeColumn(row_number);
        if (k == 0) continue;  // no column left for it
        const std::wstring& span = cell.sub_matches.at(1);
        if (!span.empty()) covered.Cover(k, listings::RowSpan(span));
        // A mark beyond the last record can only come from the page's own
        // text; it covers its column like any filler.
        if (cell.sub_matches.at(3) != kProgramMark || placed == Table.RecordCount()) continue;
        ++placed;
        Table.Place(placed, k, GenreOf(cell.sub_matches.at(2)));
      }
    }
    ++row_number;
  }
  return true;
}

std::wstring CQuilbyAnalizer::Get_ProgramDate(bool& url_type) {
  // Even categories show tomorrow's table.
  return listings::BroadcastDay(kDayStartHour, Category % 2 == 0 ? 1 : 0, url_type);
}

std::wstring CQuilbyAnalizer::Get_ProgramText(int32_t idx) {
  const int32_t r = Table.ListedRecord(idx);
  if (r == 0) return std::wstring();
  return listings::ContentsText({{kAttributeHeading, Table.Field(r, ProgramRecord::kAttributeList)}}, Reg());
}

std::shared_ptr<CProgramAnalizer> MakeAnalizer() { return std::make_shared<CQuilbyAnalizer>(); }

}  // namespace qv::quilby
