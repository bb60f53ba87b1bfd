// Mangled quilby pages through the whole parse. Each case cuts, repeats and
// splices pieces of the generated pages and sprinkles in the markers and tags
// that the steps look for; the parse must end in a result or in qv::Error,
// never crash, and the one-pass sub-table rewrite must give exactly the text
// that replacing one sub-table after the other gives. QV_FUZZ_CASES sets the
// number of cases (small by default, for CI).
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/calendar.h"
#include "core/error.h"
#include "core/regexp.h"
#include "parsers/quilby/quilby_analizer.h"
#include "tests/quilby/quilby_pages.h"

namespace {

using qv::quilby::CQuilbyAnalizer;
using qv::quilby::ProgramRecord;

int FuzzCases() {
  const char* v = std::getenv("QV_FUZZ_CASES");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 40;
}

const wchar_t* const kTokens[] = {
    L"<!--- navi-->",
    L"<!--- link-->",
    L"<table>",
    L"</table>",
    L"<table border=0>",
    L"<tr>",
    L"</tr>",
    L"<tr",
    L"<td>",
    L"</td>",
    L"<td rowspan=2 bgcolor=#ffffce>",
    L"<TD ROWSPAN='0' BGCOLOR='#DDEEFF'>",
    L"&prg;",
    L"<img alt=再 src=a.gif>",
    L"<img src=x>",
    L"<tr><td></td><td>23:50 夜</td></tr>",
    L"<tr><td></td><td>00:10 朝</td></tr>",
    L"<a href='/s'>局</a>",
    L"\r\n",
    L"\t",
    L">",
    L"<",
    L"'",
    L"9・30",
    L"<td rowspan=9999 bgcolor=#eeddff>",
    L"<font size=2>",
    L"<b>",
    L"<br>",
    L"　",
};

std::wstring Mangle(std::mt19937& rng, const std::vector<std::wstring>& pages) {
  auto pick = [&](size_t n) { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  std::wstring text = pages[pick(pages.size())];
  const int edits = static_cast<int>(pick(8));
  for (int i = 0; i < edits; ++i) {
    const size_t at = pick(text.size() + 1);
    switch (pick(5)) {
      case 0:  // drop a piece
        text.erase(at, pick(400));
        break;
      case 1: {  // repeat a piece
        const std::wstring piece = text.substr(at, pick(600));
        text.insert(pick(text.size() + 1), piece);
        break;
      }
      case 2: {  // a piece of another page
        const std::wstring& other = pages[pick(pages.size())];
        const size_t from = pick(other.size() + 1);
        text.insert(at, other.substr(from, pick(800)));
        break;
      }
      case 3:  // a marker or tag
        text.insert(at, kTokens[pick(sizeof kTokens / sizeof kTokens[0])]);
        break;
      default:  // a stray character
        if (at < text.size()) text[at] = L"<>'/&;#t0r2 "[pick(12)];
        break;
    }
  }
  return text;
}

// Sub-tables replaced one after the other, each search starting where the
// mark now stands: the rewrite as the steps describe it, quadratic but plain.
std::wstring MarkSubTablesOneByOne(std::wstring text, int32_t scan_pos, int32_t& count, bool& closed) {
  count = 0;
  closed = true;
  size_t from = static_cast<size_t>(scan_pos - 1);
  for (;;) {
    const size_t s = text.find(L"<table>", from);
    if (s == std::wstring::npos) return text;
    const size_t e = text.find(L"</table>", s);
    if (e == std::wstring::npos) {
      closed = false;
      return text;
    }
    text = text.substr(0, s) + L"&prg;" + text.substr(e + 8);
    ++count;
    from = s;
  }
}

void CheckParsed(CQuilbyAnalizer& p, bool ok) {
  int32_t placed = 0;
  for (int16_t k = 1; k <= p.StationCount(); ++k) placed += p.Station(k).ProgramCount;
  ASSERT_LE(placed, p.RecordCount());
  if (ok) {
    ASSERT_EQ(placed, p.RecordCount());
  }
  for (int32_t n = 1; n <= p.RecordCount(); ++n) {
    const ProgramRecord& r = p.Record(n);
    if (n <= placed) {
      ASSERT_FALSE(r[ProgramRecord::kStationNo].empty()) << n;
    } else {
      ASSERT_TRUE(r[ProgramRecord::kStationNo].empty()) << n;
    }
  }
  const std::vector<std::wstring> lines = p.Get_ProgramLists();
  if (p.RecordCount() > 0) {
    ASSERT_FALSE(lines.empty());
  }
  ASSERT_EQ(static_cast<int32_t>(lines.size()), p.ListedCount());
  for (int32_t idx = 0; idx <= p.ListedCount() + 1; ++idx) {
    try {
      p.Get_ProgramList(idx);
    } catch (const qv::Error&) {
      // records the walk never placed have no station
    }
    p.Get_ProgramText(idx);
    p.Get_ProgramParam(idx, 2);
  }
}

TEST(QuilbyFuzz, MangledPagesParseOrFailCleanly) {
  qv::ScopedCoInit com;
  auto reg = std::make_shared<qv::CRegExp>();
  reg->SetGlobal(true);
  reg->SetIgnoreCase(true);
  const std::vector<std::wstring> pages = {
      qv::test::ReadQuilbyPage(L"tests/quilby/fixtures/am_small.html"),
      qv::test::ReadQuilbyPage(L"tests/quilby/fixtures/fm_small.html"),
      qv::test::ReadQuilbyPage(L"tests/quilby/fixtures/no_link_marker.html"),
  };
  const std::wstring full_day = qv::test::ReadQuilbyPage(L"samples/quilby/tokyo_am.html");
  std::mt19937 rng(20260315);
  qv::ScopedTestClock clock({2026, 3, 15, 23, 0, 0});
  const int cases = FuzzCases();
  int parsed = 0, failed = 0, errors = 0;
  for (int i = 0; i < cases; ++i) {
    // Every tenth case mangles the full-day page.
    const std::wstring page = i % 10 == 9 ? Mangle(rng, {full_day}) : Mangle(rng, pages);
    SCOPED_TRACE("case " + std::to_string(i));
    CQuilbyAnalizer p;
    p.Reset(static_cast<int16_t>(1 + i % 4), reg);
    reg->SetPattern(L"[\\n\\r]");
    p.SetPageText(reg->Replace(page, L""));
    bool cut = false;
    try {
      cut = p.CutPage();
    } catch (const qv::Error&) {
      ++errors;  // the grid's last row before the grid: a failing call
      continue;
    }
    bool ok = false;
    if (cut) {
      p.CleanPage();
      if (p.Parse_Stations()) {
        int32_t expected_count = 0;
        bool expected_closed = true;
        const std::wstring expected = MarkSubTablesOneByOne(p.PageText(), p.ScanPos(), expected_count, expected_closed);
        ASSERT_EQ(p.Parse_Programs(), expected_closed);
        ASSERT_EQ(p.PageText(), expected);
        ASSERT_EQ(p.RecordCount(), expected_count);
        ok = expected_closed && p.Parse_Grid();
      }
    }
    CheckParsed(p, ok);
    // The steps in one go give the same.
    CQuilbyAnalizer whole;
    whole.Reset(static_cast<int16_t>(1 + i % 4), reg);
    ASSERT_EQ(whole.ParsePage(page), ok);
    ASSERT_EQ(whole.RecordCount(), p.RecordCount());
    ASSERT_EQ(whole.PageText(), p.PageText());
    ++(ok ? parsed : failed);
  }
  std::printf("%d cases: %d parsed, %d false, %d errors\n", cases, parsed, failed, errors);
}

}  // namespace
