// The morvek parser on the full-day sample page and on pages with about 2x
// and 4x as many programmes: InitInstance without the fetch, against the bare
// pattern passes that any parse of the page needs (the three cleaning
// replacements and the station, time-cell and grid-cell matching, each match
// read with its groups), and Get_NewsList's list on a category already
// parsed.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_util.h"
#include "core/ole.h"
#include "core/regexp.h"
#include "parsers/morvek/morvek_analizer.h"
#include "tests/support/testsupport.h"

namespace {

std::wstring Decode932(const std::string& bytes) {
  const int n = MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(n, L'\0');
  MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  return text;
}

size_t ReadAll(const qv::RegMatches& matches) {
  size_t groups = 0;
  for (int32_t i = 0; i < matches.size(); ++i) groups += matches[i].sub_matches.size();
  return groups;
}

// What every parse of the page costs at the least: the same patterns over
// the same text, without the steps around them (the cleaning piece by piece,
// as the parser runs it).
double g_pass_ms[4];

void BarePasses(qv::CRegExp& reg, std::wstring page) {
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  auto lap = [&](int i) {
    QueryPerformanceCounter(&b);
    g_pass_ms[i] = static_cast<double>(b.QuadPart - a.QuadPart) * 1e3 / static_cast<double>(f.QuadPart);
    a = b;
  };
  for (const wchar_t* pattern : qv::morvek::kCleaningPatterns) {
    reg.SetPattern(pattern);
    page = qv::listings::ReplaceByPieces(reg, page);
  }
  lap(0);
  const size_t s = page.find(L"<TH align=middle CLASS = station>");
  const size_t e = page.find(L"<!------------------- LIST1 ------------------->", s);
  reg.SetPattern(L"<TH align=middle CLASS = station>(<A HREF =[^>]+><font color=[^>]+>){0,1}([^<]+)(</font></A>){0,1}");
  ReadAll(reg.Execute(page.substr(s, e - s)));
  lap(1);
  reg.SetPattern(L"<([^>]+)><TT>([0-9]{2}:[0-9]{2})　([^<]*)(<A HREF =[^>]+>[^<]*</A>){0,}</TT>");
  ReadAll(reg.Execute(page));
  lap(2);
  reg.SetPattern(
      L"<TD ROWSPAN =([0-9]{1,4}) CLASS = (genre([A-Z0-9]{0,2})|empty)>(<TT>){0,1}(&nbsp;){0,1}([^<]*(<A HREF "
      L"=[^>]+>[^<]*</A>){0,}</TT>){0,1}");
  ReadAll(reg.Execute(page.substr(e)));
  lap(3);
}

}  // namespace

int main() {
  qv::ScopedCoInit com;
  auto reg = std::make_shared<qv::CRegExp>();
  reg->SetGlobal(true);
  reg->SetIgnoreCase(true);
  const struct {
    const char* name;
    std::wstring path;
  } pages[] = {
      {"1x", qv::test::SourcePath(L"samples/morvek/tokyo_day.html")},
      {"2x", qv::test::BuildPath(L"bench/morvek_x2.html")},
      {"4x", qv::test::BuildPath(L"bench/morvek_x4.html")},
  };
  double parse_1x = 0;
  std::printf("%-4s %9s %7s %11s %11s %7s %9s %13s\n", "page", "bytes", "progs", "parse ms", "bare ms", "ratio",
              "vs 1x", "list us/500");
  for (const auto& pg : pages) {
    const std::string bytes = qv::test::ReadFileBytes(pg.path);
    const std::wstring text = Decode932(bytes);
    qv::morvek::CProgramAnalizer parser;
    const double parse = qv::bench::Best(5, [&] { parser.InitFromPage(text, 2, reg); });
    const double bare = qv::bench::Best(5, [&] { BarePasses(*reg, text); });
    const int32_t programmes = parser.table().RecordCount();
    parser.Get_ProgramLists();
    const double list = qv::bench::Best(20, [&] { parser.Get_ProgramLists(); });
    if (parse_1x == 0) parse_1x = parse;
    std::printf("%-4s %9zu %7d %11.1f %11.1f %7.2f %9.2f %13.1f\n", pg.name, bytes.size(), programmes, parse * 1e3,
                bare * 1e3, parse / bare, parse / parse_1x, list * 1e6 * 500 / programmes);
    std::printf(
        "     bare passes, last run: cleaning %.1f ms, stations %.1f ms, time cells %.1f ms, grid cells %.1f ms\n",
        g_pass_ms[0], g_pass_ms[1], g_pass_ms[2], g_pass_ms[3]);
  }
  return 0;
}
