// The quilby parse on a full-day AM grid and on grids of two and four times
// its width, without the fetch, against the bare pattern passes that the
// parse steps call for on the same texts: the three page passes (line breaks,
// dress tags, dress attributes), the header cells, per programme sub-table
// the icon Execute and Replace and the time row's Test and two Replaces, and
// per grid row the cell Test and Execute, each match read.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "core/calendar.h"
#include "core/ole.h"
#include "core/regexp.h"
#include "parsers/common/listings.h"
#include "parsers/quilby/quilby_analizer.h"
#include "tests/quilby/quilby_pages.h"
#include "tests/support/testsupport.h"

namespace {

using qv::quilby::CQuilbyAnalizer;

// The texts each pattern of the parse runs on, taken from a parse beforehand.
struct PassInputs {
  std::wstring page, cut, header;
  std::vector<std::wstring> sub_tables, rows;
};

std::vector<std::wstring> Between(const std::wstring& text, size_t from, const wchar_t* open, const wchar_t* close) {
  std::vector<std::wstring> pieces;
  const std::wstring o = open, c = close;
  for (size_t s = text.find(o, from); s != std::wstring::npos; s = text.find(o, from)) {
    const size_t e = text.find(c, s + o.size());
    if (e == std::wstring::npos) break;
    pieces.push_back(text.substr(s + o.size(), e - s - o.size()));
    from = e + c.size();
  }
  return pieces;
}

PassInputs Inputs(const std::wstring& page, const std::shared_ptr<qv::CRegExp>& reg) {
  PassInputs in;
  in.page = page;
  CQuilbyAnalizer p;
  p.ParsePage(L"", 1, reg);  // the reset, with no page
  reg->SetPattern(L"[\\n\\r]");
  p.SetPageText(reg->Replace(page, L""));
  p.CutPage();
  in.cut = p.page_text();
  p.CleanPage();
  p.Parse_Stations();
  const std::wstring cleaned = p.page_text();
  const size_t header_end = static_cast<size_t>(p.scan_pos() - 1);
  in.header = cleaned.substr(0, header_end);
  in.sub_tables = Between(cleaned, header_end, L"<table>", L"</table>");
  p.Parse_Programs();
  in.rows = Between(p.page_text(), header_end, L"<tr>", L"</tr>");
  return in;
}

void ReadAll(const qv::RegMatches& m) {
  for (int32_t i = 0; i < m.size(); ++i) m[i];
}

void BarePasses(const PassInputs& in, qv::CRegExp& reg) {
  // The page passes run piece by piece, as the parse runs them.
  reg.SetPattern(L"[\\n\\r]");
  qv::listings::ReplaceByPieces(reg, in.page);
  reg.SetPattern(L"(<img src='?[^>]+>|</?small>|</?b>|</?font[^>]*>|<br>)");
  const std::wstring once = qv::listings::ReplaceByPieces(reg, in.cut);
  reg.SetPattern(
      L"( colspan='?[0-9]+'?| class=n| align='?[a-z]+'?| border='?[0-9]+'?| tar[ge]{2}t='?[a-z]+'?"
      L"| valign='?[a-z]+'?| bordercolor=''| cellpadding='?[0-9]+'?| cellspacing='?[0-9]+'?| width='?[0-9]+%'?)");
  qv::listings::ReplaceByPieces(reg, once);
  reg.SetPattern(L"<td[^>]*>([^<]*)<a href='?([^>']+)'?>([^<]+)</a></td>");
  ReadAll(reg.Execute(in.header));
  for (const auto& sub : in.sub_tables) {
    reg.SetPattern(L"(<img alt='?([^> ']+)'? src=[^>]*>)");
    ReadAll(reg.Execute(sub));
    const std::wstring bare = reg.Replace(sub, L"");
    reg.SetPattern(L"<tr><td></td><td>([0-9]{2}:[0-9]{2}) ([^<]*)</td></tr>");
    if (reg.Test(bare)) {
      reg.Replace(bare, L"$1");
      reg.Replace(bare, L"$2");
    }
  }
  for (const auto& row : in.rows) {
    reg.SetPattern(L"<TD( rowspan='?([0-9]{1,4})'? bgcolor='?#([0-9a-f]{6})'?){0,1}>([^<]*)</TD>");
    if (reg.Test(row)) ReadAll(reg.Execute(row));
  }
}

}  // namespace

int main() {
  qv::ScopedCoInit com;
  auto reg = std::make_shared<qv::CRegExp>();
  reg->SetGlobal(true);
  reg->SetIgnoreCase(true);
  qv::ScopedTestClock clock({2026, 3, 15, 21, 0, 0});

  const struct {
    const char* name;
    std::wstring path;
  } pages[] = {
      {"full day", qv::test::SourcePath(L"samples/quilby/tokyo_am.html")},
      {"2x wide", qv::test::UnixToWine(QV_QUILBY_BENCH_PAGES "/quilby_am_x2.html")},
      {"4x wide", qv::test::UnixToWine(QV_QUILBY_BENCH_PAGES "/quilby_am_x4.html")},
  };
  double first = 0;
  for (const auto& page : pages) {
    const std::wstring text = qv::test::ReadQuilbyPageAt(page.path);
    const PassInputs in = Inputs(text, reg);
    int32_t records = 0;
    const double parse = qv::bench::Best(5, [&] {
      CQuilbyAnalizer p;
      if (!p.ParsePage(text, 1, reg)) std::printf("parse failed\n");
      records = p.RecordCount();
    });
    const double bare = qv::bench::Best(5, [&] { BarePasses(in, *reg); });
    if (first == 0) first = parse;
    std::printf(
        "%-9s %7zu chars %5d programmes %5zu rows  parse %8.1f ms  bare passes %8.1f ms  ratio %.2f  vs full day "
        "%.2f\n",
        page.name, text.size(), records, in.rows.size(), parse * 1e3, bare * 1e3, parse / bare, parse / first);
  }
  return 0;
}
