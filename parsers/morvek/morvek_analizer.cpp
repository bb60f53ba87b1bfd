#include "parsers/morvek/morvek_analizer.h"

#include <windows.h>

#include <utility>

#include "core/error.h"
#include "core/regexp.h"
#include "module/transport/http.h"

namespace qv::morvek {
namespace {

using listings::InStr;

constexpr wchar_t kSiteRoot[] = QV_MORVEK_SITE_ROOT;
constexpr wchar_t kRequestPath[] = L"tv.php?mode=06&site=007&category=rn&sdate=";
constexpr wchar_t kRequestHours[] = L"&shour=05&lhour=24&area=";
constexpr wchar_t kRequestTail[] = L"&stationbar=7,13,18&template=program";

// The site's broadcast day begins at five in the morning.
constexpr int kDayStartHour = 5;

// Station header and table markers, found by exact search.
constexpr wchar_t kStationHeaderTag[] = L"<TH align=middle CLASS = station>";
constexpr wchar_t kList1Marker[] = L"<!------------------- LIST1 ------------------->";
constexpr wchar_t kRepeatedHeaderRow[] = L"<TR><TH>&nbsp;</TH>";
constexpr wchar_t kRowStart[] = L"<TR>";
constexpr wchar_t kRowEnd[] = L"</TR>";

// Group 2: the station's name, after the cell tag or its link and font tags.
constexpr wchar_t kStationCellPattern[] =
    L"<TH align=middle CLASS = station>(<A HREF =[^>]+><font color=[^>]+>){0,1}([^<]+)(</font></A>){0,1}";
constexpr int kStationNameGroup = 1;

// Group 2: the start time; group 3: the raw title up to the first tag.
constexpr wchar_t kTimeCellPattern[] = L"<([^>]+)><TT>([0-9]{2}:[0-9]{2})　([^<]*)(<A HREF =[^>]+>[^<]*</A>){0,}</TT>";
constexpr int kTimeGroup = 1;
constexpr int kRawTitleGroup = 2;

constexpr wchar_t kAttributeMarkerPattern[] =
    L"(\\[Ｓ\\]|\\[S1\\]|\\[S2\\]|\\[S3\\]|\\[SS\\]|\\[デ\\]|\\[Ｗ\\]|\\[二\\]|\\[文\\]|\\[双\\]|\\[新\\]|\\[再\\]|"
    L"\\[手話\\]|\\[多\\]|\\[映\\]|\\[吹\\]|\\[ニュース\\]|\\[天気\\])";
constexpr wchar_t kSplitPointPattern[] = L"(▽|\\[監\\]|\\[出\\]|\\[解\\]|\\[作\\]|\\[ゲ\\]|\\[司\\]|\\[声\\]|\\[実\\])";
constexpr wchar_t kLeadingTrianglesPattern[] = L"^▽+";
constexpr wchar_t kTriangle[] = L"▽";
constexpr wchar_t kSentenceEnd[] = L"。";
constexpr wchar_t kNewsMarker[] = L"[ニュース]";
constexpr wchar_t kWeatherMarker[] = L"[天気]";

enum class MarkerEffect { kAttribute, kNothing, kNews, kWeather };
struct AttributeMarker {
  const wchar_t* marker;
  MarkerEffect effect;
  const wchar_t* attribute;
};
// Tested in this order; the first equal marker decides.
constexpr AttributeMarker kAttributeMarkers[] = {
    {L"[Ｓ]", MarkerEffect::kAttribute, L"ステレオ放送"},
    {L"[S1]", MarkerEffect::kAttribute, L"SDTV1"},
    {L"[S2]", MarkerEffect::kAttribute, L"SDTV2"},
    {L"[S3]", MarkerEffect::kAttribute, L"SDTV3"},
    {L"[SS]", MarkerEffect::kAttribute, L"サラウンドステレオ"},
    {L"[デ]", MarkerEffect::kAttribute, L"データ放送"},
    {L"[Ｗ]", MarkerEffect::kAttribute, L"ワイドビジョン"},
    {L"[二]", MarkerEffect::kAttribute, L"二ヶ国語放送"},
    {L"[文]", MarkerEffect::kAttribute, L"文字多重放送"},
    {L"[双]", MarkerEffect::kAttribute, L"双方向サービス"},
    {L"[新]", MarkerEffect::kAttribute, L"新番組"},
    {L"[再]", MarkerEffect::kAttribute, L"再放送"},
    {L"[手話]", MarkerEffect::kAttribute, L"手話"},
    {L"[多]", MarkerEffect::kAttribute, L"音声多重放送"},
    {L"[映]", MarkerEffect::kNothing, L""},
    {L"[吹]", MarkerEffect::kAttribute, L"吹き替え"},
    {L"[ニュース]", MarkerEffect::kNews, L""},
    {L"[天気]", MarkerEffect::kWeather, L""},
};

// Group 0: the row span; group 2: the genre code; group 4: "&nbsp;" for a
// filler cell.
constexpr wchar_t kGridCellPattern[] =
    L"<TD ROWSPAN =([0-9]{1,4}) CLASS = (genre([A-Z0-9]{0,2})|empty)>(<TT>){0,1}(&nbsp;){0,1}([^<]*(<A HREF "
    L"=[^>]+>[^<]*</A>){0,}</TT>){0,1}";
constexpr int kRowSpanGroup = 0;
constexpr int kGenreCodeGroup = 2;
constexpr int kFillerGroup = 4;

struct GenreLetter {
  wchar_t letter;
  const wchar_t* genre;
};
constexpr GenreLetter kGenreLetters[] = {
    {L'J', L"ニュース"}, {L'K', L"生活"}, {L'F', L"音楽"}, {L'D', L"スポーツ"}, {L'G', L"バラエティ"}, {L'M', L"自然"},
    {L'H', L"教育"},     {L'E', L"演芸"}, {L'C', L"映画"}, {L'I', L"アニメ"},   {L'B', L"ドラマ"},
};

// Group 0: the role marker; group 1: the name.
constexpr wchar_t kRolePattern[] =
    L"(\\[監\\]|\\[出\\]|\\[解\\]|\\[作\\]|\\[ゲ\\]|\\[司\\]|\\[声\\]|\\[実\\])[ 　]*([^[ 　]+)[ 　]*";
struct RoleMarker {
  const wchar_t* marker;
  const wchar_t* long_form;
};
constexpr RoleMarker kRoleMarkers[] = {
    {L"[監]", L"[監督]"},   {L"[出]", L"[出演]"}, {L"[解]", L"[解説]"}, {L"[作]", L"[作者]"},
    {L"[ゲ]", L"[ゲスト]"}, {L"[司]", L"[司会]"}, {L"[声]", L"[声優]"}, {L"[実]", L"[実況]"},
};
constexpr wchar_t kSameRoleJoin[] = L",　&rr;";
constexpr wchar_t kCreditLead[] = L"　";
constexpr wchar_t kDetailsHeading[] = L"[番組データ]";
constexpr wchar_t kAttributesHeading[] = L"[番組属性]";

constexpr listings::FieldLayout kLayout{kFieldCount, kGenre, kStationNo, kColumnOrdinal};

const wchar_t* GenreOf(const std::wstring& code) {
  if (code.empty()) return L"";
  for (const auto& g : kGenreLetters)
    if (code[0] == g.letter) return g.genre;
  return L"";
}

const wchar_t* LongFormOf(const std::wstring& marker) {
  for (const auto& r : kRoleMarkers)
    if (marker == r.marker) return r.long_form;
  return L"";
}

// The row span group holds one to four digits.
int32_t RowSpan(const std::wstring& digits) {
  int32_t n = 0;
  for (wchar_t c : digits) n = n * 10 + (c - L'0');
  return n;
}

// Replaces every match of the pattern set on `reg` with nothing, `times`
// times over: a deletion can bring together text that matches anew, which
// the next pass deletes. Once a pass changes nothing the later ones would
// not either.
std::wstring DeleteMatches(CRegExp& reg, std::wstring text, int32_t times) {
  for (int32_t i = 0; i < times; ++i) {
    std::wstring next = reg.Replace(text, L"");
    if (next == text) break;
    text = std::move(next);
  }
  return text;
}

void ReplaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with) {
  for (size_t p = text.find(what); p != std::wstring::npos; p = text.find(what, p + with.size()))
    text.replace(p, what.size(), with);
}

}  // namespace

std::shared_ptr<qv::CProgramAnalizer> MakeAnalizer() { return std::make_shared<CProgramAnalizer>(); }

CProgramAnalizer::CProgramAnalizer() : Table(kLayout) {}

CRegExp& CProgramAnalizer::Reg() {
  if (!SharedRegExp) throw Error(E_POINTER, L"the parser has no regular-expression object");
  return *SharedRegExp;
}

void CProgramAnalizer::Reset(const std::shared_ptr<CHttp>& http, int16_t category,
                             const std::shared_ptr<CRegExp>& reg) {
  SharedHttp = http;
  Category = category;
  SharedRegExp = reg;
  Table.Clear();
}

std::wstring CProgramAnalizer::RequestUrl(const std::wstring& local_code) {
  bool url_type = true;
  return std::wstring(kSiteRoot) + kRequestPath + Get_ProgramDate(url_type) + kRequestHours + local_code + kRequestTail;
}

bool CProgramAnalizer::InitInstance(const std::shared_ptr<CHttp>& http, std::wstring local_code, int16_t category,
                                    const std::shared_ptr<CRegExp>& reg) {
  Reset(http, category, reg);
  const std::wstring url = RequestUrl(local_code);
  if (!SharedHttp) throw Error(E_POINTER, L"the parser has no HTTP client");
  std::wstring nkf_option;
  PageText = SharedHttp->Get_(url, nkf_option);
  return CleanAndParse();
}

bool CProgramAnalizer::InitFromPage(std::wstring page, int16_t category, const std::shared_ptr<CRegExp>& reg) {
  Reset(nullptr, category, reg);
  PageText = std::move(page);
  return CleanAndParse();
}

bool CProgramAnalizer::CleanAndParse() {
  Clean();
  if (!Parse_Stations()) return false;
  if (!Parse_Programs()) return false;
  return Parse_Grid();
}

void CProgramAnalizer::Clean() {
  CRegExp& reg = Reg();
  for (const wchar_t* pattern : kCleaningPatterns) {
    reg.SetPattern(pattern);
    PageText = listings::ReplaceByPieces(reg, PageText);
  }
}

std::wstring CProgramAnalizer::Get_ProgramDate(bool& url_type) {
  return listings::BroadcastDay(kDayStartHour, Category - 1, url_type);
}

bool CProgramAnalizer::Parse_Stations() {
  const int32_t s = InStr(1, PageText, kStationHeaderTag);
  if (s == 0) return false;
  const int32_t e = InStr(s, PageText, kList1Marker);
  if (e == 0) return false;
  ScanPos = e;

  CRegExp& reg = Reg();
  reg.SetPattern(kStationCellPattern);
  RegMatches cells = reg.Execute(PageText.substr(s - 1, e - s));
  for (int32_t i = 0; i < cells.size(); ++i) Table.AddStation(cells[i].sub_matches[kStationNameGroup]);

  if (!RemoveRepeatedHeaderRows()) return false;
  return Table.StationCount() != 0;
}

// The table repeats its station header row every few hours; those rows
// hold no programme cell and would count as grid rows. Each is cut from
// its start up to and including the next "</TR>". The page is copied once
// around the rows instead of being cut in place row by row: searching on
// from a cut finds exactly what it finds in the text after the cut row.
bool CProgramAnalizer::RemoveRepeatedHeaderRows() {
  const std::wstring header_row = kRepeatedHeaderRow, row_end = kRowEnd;
  std::wstring kept;
  size_t copied = 0;  // PageText before this index is in `kept` or cut
  bool cut = false, complete = true;
  int32_t p = ScanPos;
  for (;;) {
    const int32_t h = InStr(p, PageText, header_row);
    if (h == 0) break;
    const int32_t t = InStr(h, PageText, row_end);
    if (t == 0) {
      complete = false;  // a cut-off page: the rows cut so far stay cut
      break;
    }
    if (!cut) kept.reserve(PageText.size());
    cut = true;
    kept.append(PageText, copied, h - 1 - copied);
    copied = static_cast<size_t>(t) - 1 + row_end.size();
    p = static_cast<int32_t>(copied) + 1;
  }
  if (cut) {
    kept.append(PageText, copied, std::wstring::npos);
    PageText.swap(kept);
  }
  return complete;
}

bool CProgramAnalizer::Parse_Programs() {
  bool url_type = false;
  listings::RecordDay day(Get_ProgramDate(url_type));
  CRegExp& reg = Reg();
  reg.SetPattern(kTimeCellPattern);
  // The collection stays as made while Split_ProgramText sets other
  // patterns on the same object.
  RegMatches cells = reg.Execute(PageText);
  for (int32_t i = 0; i < cells.size(); ++i) {
    RegMatch cell = cells[i];
    const int32_t n = Table.AddRecord();
    std::wstring& start = cell.sub_matches[kTimeGroup];
    const std::wstring& date = day.For(Table.Field(n - 1, kStartTime), start);
    Table.SetField(n, kStartDateTime, date + L" " + start + L":00");
    Table.SetField(n, kStartTime, std::move(start));
    Table.SetField(n, kTitle, std::move(cell.sub_matches[kRawTitleGroup]));
    Split_ProgramText();
  }
  return true;
}

void CProgramAnalizer::Split_ProgramText() {
  const int32_t n = Table.RecordCount();
  CRegExp& reg = Reg();
  std::wstring title = Table.Field(n, kTitle);
  std::wstring attributes, details;
  bool news = false, weather = false;

  // Every marker is written in square brackets: a title without one needs
  // no pattern pass.
  if (title.find(L'[') != std::wstring::npos) {
    reg.SetPattern(kAttributeMarkerPattern);
    RegMatches markers = reg.Execute(title);
    for (int32_t i = 0; i < markers.size(); ++i) {
      const std::wstring found = markers[i].value;
      for (const auto& m : kAttributeMarkers) {
        if (found != m.marker) continue;
        if (m.effect == MarkerEffect::kAttribute) attributes += std::wstring(L",") + m.attribute;
        if (m.effect == MarkerEffect::kNews) news = true;
        if (m.effect == MarkerEffect::kWeather) weather = true;
        break;
      }
    }
    title = DeleteMatches(reg, std::move(title), markers.size());
    if (!attributes.empty() && attributes[0] == L',') attributes.erase(0, 1);
  }

  if (title.find(L'[') != std::wstring::npos || title.find(kTriangle) != std::wstring::npos) {
    reg.SetPattern(kSplitPointPattern);
    RegMatches splits = reg.Execute(title);
    if (!splits.empty()) {
      const std::wstring v = splits[0].value;
      const int32_t p = InStr(1, title, v);
      details = title.substr(p - 1);
      title.resize(p - 1);
      if (v == kTriangle) {
        reg.SetPattern(kLeadingTrianglesPattern);
        details = reg.Replace(details, L"");
      }
      ReplaceAll(details, kTriangle, kSentenceEnd);
    }
  }

  if (news) title += kNewsMarker;
  if (weather) title += kWeatherMarker;
  Table.SetField(n, kTitle, std::move(title));
  Table.SetField(n, kDetails, std::move(details));
  Table.SetField(n, kAttributeList, std::move(attributes));
}

bool CProgramAnalizer::Parse_Grid() {
  listings::CoveredRows covered(Table.StationCount());
  int32_t row_number = 0, placed = 0;
  const int32_t record_count = Table.RecordCount();
  CRegExp& reg = Reg();
  reg.SetPattern(kGridCellPattern);
  while (placed < record_count) {
    const int32_t row_tag = InStr(ScanPos, PageText, kRowStart);
    if (row_tag == 0) return false;
    const int32_t row = row_tag + 4;
    const int32_t row_end = InStr(row, PageText, kRowEnd);
    if (row_end == 0) return false;
    ScanPos = row_end + 5;

    RegMatches cells = reg.Execute(PageText.substr(row - 1, row_end - row));
    for (int32_t i = 0; i < cells.size(); ++i) {
      const RegMatch cell = cells[i];
      const int16_t k = covered.FreeColumn(row_number);
      if (k == 0) continue;  // no column left free at this row
      covered.Cover(k, RowSpan(cell.sub_matches[kRowSpanGroup]));
      if (!cell.sub_matches[kFillerGroup].empty()) continue;
      // More programme cells than time cells: a cell after the one paired
      // with the last record has nothing to pair with and is passed over
      // like a filler.
      if (placed == record_count) continue;
      ++placed;
      Table.Place(placed, k, GenreOf(cell.sub_matches[kGenreCodeGroup]));
    }
    ++row_number;
  }
  return true;
}

std::wstring CProgramAnalizer::Get_NextParam(int32_t n, int16_t f) { return Table.Get_NextParam(n, f); }

int32_t CProgramAnalizer::Get_ProgramNum() { return Table.Get_ProgramNum(); }

std::vector<std::wstring> CProgramAnalizer::Get_ProgramLists() { return Table.Get_ProgramLists(); }

std::wstring CProgramAnalizer::Get_ProgramList(int32_t idx) { return Table.Get_ProgramList(idx); }

std::wstring CProgramAnalizer::Get_ProgramParam(int32_t idx, int16_t param_idx) {
  return Table.Get_ProgramParam(idx, param_idx);
}

std::wstring CProgramAnalizer::Get_ProgramText(int32_t idx) {
  const int32_t r = Table.ListedRecord(idx);
  if (r == 0) return {};
  std::wstring details = Table.Field(r, kDetails);
  std::wstring credits;
  // Credits move to the end of the details, each run of one role under the
  // role's long form. Role markers are bracketed: without a bracket there
  // is no credit to move.
  if (details.find(L'[') != std::wstring::npos) {
    CRegExp& reg = Reg();
    reg.SetPattern(kRolePattern);
    RegMatches roles = reg.Execute(details);
    std::wstring previous;
    for (int32_t i = 0; i < roles.size(); ++i) {
      const RegMatch role = roles[i];
      const std::wstring& marker = role.sub_matches[0];
      const std::wstring& name = role.sub_matches[1];
      if (marker == previous)
        credits += kSameRoleJoin + name;
      else
        credits += kCreditLead + std::wstring(LongFormOf(marker)) + name;
      previous = marker;
    }
    details = DeleteMatches(reg, std::move(details), roles.size());
  }
  details += credits;
  Table.SetField(r, kDetails, details);
  return listings::ContentsText({{kDetailsHeading, details}, {kAttributesHeading, Table.Field(r, kAttributeList)}},
                                Reg());
}

}  // namespace qv::morvek
