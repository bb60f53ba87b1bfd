#include "parsers/quilby/quilby_analizer.h"

#include <cstdint>
#include <cwchar>

#include "core/calendar.h"
#include "core/error.h"
#include "core/regexp.h"
#include "module/transport/http.h"
#include "parsers/common/listings.h"

namespace qv::quilby {
namespace {

constexpr wchar_t kSiteRoot[] = QV_QUILBY_SITE_ROOT;
constexpr wchar_t kAmPage[] = L"24.html";
constexpr wchar_t kFmPage[] = L"24fm.html";

// The listings day turns at four in the morning: a programme at 02:00 still
// belongs to the day before.
constexpr int kDayStartHour = 4;

// The three page passes run piece by piece (listings::ReplaceByPieces): a
// match of this pattern is one character, a match of the tag pattern holds
// ">" only as its last character, one of the attribute pattern none at all.
constexpr wchar_t kLineBreakPattern[] = L"[\\n\\r]";

// The programme grid stands in the table after the navigation marker; its
// last row, before the link marker, holds the page's footer links.
constexpr wchar_t kNaviMarker[] = L"<!--- navi-->";
constexpr wchar_t kLinkMarker[] = L"<!--- link-->";

// Tags and attributes that only dress the grid. Row spans and colours stay
// for the column walk, and images whose first attribute is alt stay for the
// icon texts.
constexpr wchar_t kDressTagPattern[] = L"(<img src='?[^>]+>|</?small>|</?b>|</?font[^>]*>|<br>)";
constexpr wchar_t kDressAttributePattern[] =
    L"( colspan='?[0-9]+'?| class=n| align='?[a-z]+'?| border='?[0-9]+'?| tar[ge]{2}t='?[a-z]+'?"
    L"| valign='?[a-z]+'?| bordercolor=''| cellpadding='?[0-9]+'?| cellspacing='?[0-9]+'?| width='?[0-9]+%'?)";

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

// 0-based index for a 1-based position, clamped so that a search from
// beyond the end finds nothing.
size_t Index(int32_t pos) { return pos < 1 ? 0 : static_cast<size_t>(pos - 1); }

int32_t Position(size_t index) {
  if (index >= static_cast<size_t>(INT32_MAX)) throw Error(DISP_E_OVERFLOW, L"page position out of range");
  return static_cast<int32_t>(index + 1);
}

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

// A row span, one to four digits by the cell pattern.
int32_t SpanOf(const std::wstring& digits) {
  int32_t v = 0;
  for (wchar_t c : digits) v = v * 10 + (c - L'0');
  return v;
}

}  // namespace

CQuilbyAnalizer::CQuilbyAnalizer() : Table_(kLayout) {}

void CQuilbyAnalizer::Reset(int16_t category, const std::shared_ptr<CRegExp>& reg) {
  Category_ = category;
  SharedRegExp_ = reg;
  Table_.Clear();
}

bool CQuilbyAnalizer::InitInstance(const std::shared_ptr<CHttp>& http, std::wstring local_code, int16_t category,
                                   const std::shared_ptr<CRegExp>& reg) {
  SharedHttp_ = http;
  Reset(category, reg);
  const std::wstring url = RequestUrl(local_code);
  // An empty option asks for a fresh download; Get_ sets it to the
  // conversion it used, which is of no further interest here.
  std::wstring nkf_option;
  return ParsePage(SharedHttp_->Get_(url, nkf_option));
}

std::wstring CQuilbyAnalizer::RequestUrl(const std::wstring& local_code) {
  // Categories 1 and 2 read the AM grid, 3 and 4 the FM grid.
  const int page = (Category_ - 1) / 2 + 1;
  bool url_type = true;
  return std::wstring(kSiteRoot) + L"radio/" + local_code + L"/" + Get_ProgramDate(url_type) +
         (page == 1 ? kAmPage : kFmPage);
}

bool CQuilbyAnalizer::ParsePage(std::wstring page) {
  SharedRegExp_->SetPattern(kLineBreakPattern);
  PageText_ = listings::ReplaceByPieces(*SharedRegExp_, page);
  if (!CutPage()) return false;
  CleanPage();
  return Parse_Stations() && Parse_Programs() && Parse_Grid();
}

bool CQuilbyAnalizer::CutPage() {
  const std::wstring& text = PageText_;
  const size_t navi = text.find(kNaviMarker);
  if (navi == std::wstring::npos) return false;
  const size_t table = text.find(L"<table", navi + wcslen(kNaviMarker));
  if (table == std::wstring::npos) return false;
  const size_t tag_end = text.find(L'>', table);
  if (tag_end == std::wstring::npos) return false;
  const size_t s = tag_end + 1;  // first kept character
  const size_t k = text.find(kLinkMarker, s);
  if (k == std::wstring::npos) return false;
  if (k < 3) return false;
  const size_t r = text.rfind(L"<tr", k - 3);  // the last "<tr" wholly before the marker
  if (r == std::wstring::npos || r == 0) return false;
  // The kept text ends two characters before that "<tr": the character in
  // front of the footer row goes with it. A "<tr" at or before the start of
  // the kept text leaves a negative length.
  if (r <= s) throw Error(E_INVALIDARG, L"the programme grid's last row lies before the grid");
  PageText_ = text.substr(s, r - s - 1);
  return true;
}

void CQuilbyAnalizer::CleanPage() {
  SharedRegExp_->SetPattern(kDressTagPattern);
  PageText_ = listings::ReplaceByPieces(*SharedRegExp_, PageText_);
  SharedRegExp_->SetPattern(kDressAttributePattern);
  PageText_ = listings::ReplaceByPieces(*SharedRegExp_, PageText_);
}

bool CQuilbyAnalizer::Parse_Stations() {
  const size_t p = PageText_.find(kRowOpen);
  if (p == std::wstring::npos) return false;
  const size_t q = PageText_.find(kRowClose, p);
  if (q == std::wstring::npos) return false;
  ScanPos_ = Position(q + wcslen(kRowClose));
  const std::wstring header = PageText_.substr(p, q - p);

  SharedRegExp_->SetPattern(kStationCellPattern);
  const RegMatches cells = SharedRegExp_->Execute(header);
  for (int32_t i = 0; i < cells.size(); ++i) {
    const RegMatch cell = cells[i];
    const std::wstring& before_link = cell.sub_matches.at(0);
    std::wstring name = cell.sub_matches.at(2);
    if (!before_link.empty()) name += L"(" + before_link + L")";
    Table_.AddStation(std::move(name), cell.sub_matches.at(1));
  }
  return Table_.StationCount() != 0;
}

bool CQuilbyAnalizer::Parse_Programs() {
  bool url_type = false;
  listings::RecordDay record_day(Get_ProgramDate(url_type));

  // Every sub-table becomes "&prg;". The new text is built in one pass: the
  // mark holds no "<", so searching on from just after the mark finds what a
  // search in the old text from just after "</table>" finds.
  std::wstring out;
  size_t copied = 0;
  size_t from = Index(ScanPos_);
  bool closed = true;
  for (;;) {
    const size_t s = PageText_.find(kSubTableOpen, from);
    if (s == std::wstring::npos) break;
    const size_t e = PageText_.find(kSubTableClose, s);
    if (e == std::wstring::npos) {
      closed = false;
      break;
    }
    std::wstring sub = PageText_.substr(s + wcslen(kSubTableOpen), e - s - wcslen(kSubTableOpen));

    const int32_t n = Table_.AddRecord();

    if (ContainsNoCase(sub, L"<img")) {
      SharedRegExp_->SetPattern(kIconPattern);
      const RegMatches icons = SharedRegExp_->Execute(sub);
      std::wstring attributes;
      for (int32_t i = 0; i < icons.size(); ++i) attributes += L"," + icons[i].sub_matches.at(1);
      if (!attributes.empty()) attributes.erase(0, 1);
      Table_.SetField(n, ProgramRecord::kAttributeList, std::move(attributes));
      if (!icons.empty()) sub = SharedRegExp_->Replace(sub, L"");
    }

    if (ContainsNoCase(sub, L"<tr><td></td><td>")) {
      SharedRegExp_->SetPattern(kTimeRowPattern);
      // Each match holds more than its time, so an unchanged text means the
      // sub-table has no time row.
      std::wstring start = SharedRegExp_->Replace(sub, L"$1");
      if (start != sub) {
        // The grid runs past midnight once; later programmes carry the next
        // calendar day.
        const std::wstring& day = record_day.For(Table_.Field(n - 1, ProgramRecord::kStartTime), start);
        Table_.SetField(n, ProgramRecord::kStartDateTime, day + L" " + start + L":00");
        Table_.SetField(n, ProgramRecord::kStartTime, std::move(start));
        Table_.SetField(n, ProgramRecord::kTitle, SharedRegExp_->Replace(sub, L"$2"));
      }
    }

    out.append(PageText_, copied, s - copied);
    out += kProgramMark;
    copied = e + wcslen(kSubTableClose);
    from = copied;
  }
  if (copied != 0) {
    out.append(PageText_, copied, std::wstring::npos);
    PageText_ = std::move(out);
  }
  return closed;
}

bool CQuilbyAnalizer::Parse_Grid() {
  listings::CoveredRows covered(Table_.StationCount());
  int32_t row_number = 0;
  int32_t placed = 0;
  while (placed < Table_.RecordCount()) {
    const size_t open = PageText_.find(kRowOpen, Index(ScanPos_));
    if (open == std::wstring::npos) return false;
    const size_t row_start = open + wcslen(kRowOpen);
    const size_t close = PageText_.find(kRowClose, row_start);
    if (close == std::wstring::npos) return false;
    ScanPos_ = Position(close + wcslen(kRowClose));
    const std::wstring row = PageText_.substr(row_start, close - row_start);

    if (ContainsNoCase(row, L"<td")) {
      SharedRegExp_->SetPattern(kGridCellPattern);
      const RegMatches cells = SharedRegExp_->Execute(row);
      for (int32_t i = 0; i < cells.size(); ++i) {
        const RegMatch cell = cells[i];
        // Cells fill the columns that are free at this row from the left.
        const int16_t k = covered.FreeColumn(row_number);
        if (k == 0) continue;  // no column left for it
        const std::wstring& span = cell.sub_matches.at(1);
        if (!span.empty()) covered.Cover(k, SpanOf(span));
        // A mark beyond the last record can only come from the page's own
        // text; it covers its column like any filler.
        if (cell.sub_matches.at(3) != kProgramMark || placed == Table_.RecordCount()) continue;
        ++placed;
        Table_.Place(placed, k, GenreOf(cell.sub_matches.at(2)));
      }
    }
    ++row_number;
  }
  return true;
}

std::wstring CQuilbyAnalizer::Get_ProgramDate(bool& url_type) {
  // Even categories show tomorrow's table.
  return listings::BroadcastDay(kDayStartHour, Category_ % 2 == 0 ? 1 : 0, url_type);
}

int32_t CQuilbyAnalizer::Get_ProgramNum() { return Table_.Get_ProgramNum(); }
std::vector<std::wstring> CQuilbyAnalizer::Get_ProgramLists() { return Table_.Get_ProgramLists(); }
std::wstring CQuilbyAnalizer::Get_ProgramList(int32_t idx) { return Table_.Get_ProgramList(idx); }
std::wstring CQuilbyAnalizer::Get_ProgramParam(int32_t idx, int16_t param_idx) {
  return Table_.Get_ProgramParam(idx, param_idx);
}

std::wstring CQuilbyAnalizer::Get_ProgramText(int32_t idx) {
  const int32_t r = Table_.ListedRecord(idx);
  if (r == 0) return std::wstring();
  return listings::ContentsText({{kAttributeHeading, Table_.Field(r, ProgramRecord::kAttributeList)}}, *SharedRegExp_);
}

std::shared_ptr<CProgramAnalizer> MakeAnalizer() { return std::make_shared<CQuilbyAnalizer>(); }

}  // namespace qv::quilby
