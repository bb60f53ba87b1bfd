// Mangled morvek pages through the whole parse: pages cut at random points,
// tags deleted or doubled, row spans changed, markers and cells spliced in.
// The parse must end in a result or in qv::Error, never crash, and the
// records, station columns and list must keep their invariants; the one-pass
// header-row cut must give exactly the text that cutting one row after the
// other gives. QV_FUZZ_CASES sets the number of cases (small by default, for
// CI; ./run fuzz N for more).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/error.h"
#include "core/ole.h"
#include "core/regexp.h"
#include "parsers/morvek/morvek_analizer.h"
#include "tests/morvek/morvek_page.h"
#include "tests/morvek/morvek_samples.h"

namespace {

using qv::morvek::CProgramAnalizer;
namespace mv = qv::morvek;

int FuzzCases() {
  const char* v = std::getenv("QV_FUZZ_CASES");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 30;
}

const wchar_t* const kTokens[] = {
    L"<!------------------- LIST1 ------------------->",
    L"<TR><TH>&nbsp;</TH>",
    L"<TR>",
    L"</TR>",
    L"<tr>",
    L"<TH align=middle CLASS = station>局",
    L"<TH align=middle CLASS = station><A HREF =\"/s\"><font color=red>局</font></A>",
    L"<TD ROWSPAN =0 CLASS = genreJ><TT>23:50　夜▽話</TT>",
    L"<TD ROWSPAN =9999 CLASS = genreB><TT>00:10　朝[出]山田</TT>",
    L"<TD ROWSPAN =1 CLASS = empty>&nbsp;",
    L"<TD ROWSPAN =2 CLASS = genre><TT>&nbsp;</TT>",
    L"<td rowspan =3 class = genrej><tt>05:00　小文字</tt>",
    L"<A HREF =\"/p\">詳細</A>",
    L"</TT>",
    L"<TT>",
    L"[ニュース]",
    L"[天気]",
    L"[Ｓ]",
    L"[[再]再]",
    L"▽",
    L"[出][司]",
    L"[ゲ]　",
    L"9・30",
    L"<BR>",
    L"<IMG SRC=x>",
    L" VALIGN =TOP",
    L"\r\n",
    L"\t",
    L"<",
    L">",
    L"　",
};

// The header rows after the marker cut one after the other, as the page
// would be cut in place; the reference for the one-pass cut.
std::wstring CutRowByRow(std::wstring text, size_t from) {
  const std::wstring row = L"<TR><TH>&nbsp;</TH>", end = L"</TR>";
  size_t p = from;
  for (;;) {
    const size_t h = text.find(row, p);
    if (h == std::wstring::npos) return text;
    const size_t t = text.find(end, h);
    if (t == std::wstring::npos) return text;
    text.erase(h, t + end.size() - h);
    p = h;
  }
}

class MorvekFuzzTest : public ::testing::Test {
 protected:
  MorvekFuzzTest() : clock_({2026, 5, 1, 12, 0, 0}) {
    reg_ = std::make_shared<qv::CRegExp>();
    reg_->SetGlobal(true);
    reg_->SetIgnoreCase(true);
  }

  std::wstring Mangle(std::wstring page, std::mt19937& rng) {
    auto pick = [&](size_t n) { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    const int ops = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < ops && !page.empty(); ++i) {
      const size_t at = pick(page.size());
      switch (pick(6)) {
        case 0:  // cut off
          page.resize(at);
          break;
        case 1: {  // a tag deleted
          const size_t lt = page.find(L'<', at), gt = page.find(L'>', lt == std::wstring::npos ? at : lt);
          if (lt != std::wstring::npos && gt != std::wstring::npos) page.erase(lt, gt - lt + 1);
          break;
        }
        case 2: {  // a tag doubled
          const size_t lt = page.find(L'<', at), gt = page.find(L'>', lt == std::wstring::npos ? at : lt);
          if (lt != std::wstring::npos && gt != std::wstring::npos) page.insert(gt + 1, page.substr(lt, gt - lt + 1));
          break;
        }
        case 3: {  // a row span changed
          const size_t r = page.find(L"ROWSPAN =", at);
          if (r == std::wstring::npos) break;
          size_t d = r + 9, e = d;
          while (e < page.size() && iswdigit(page[e])) ++e;
          const wchar_t* spans[] = {L"0", L"1", L"7", L"99", L"9999", L"12345", L""};
          page.replace(d, e - d, spans[pick(7)]);
          break;
        }
        case 4:  // a marker, tag or cell spliced in
          page.insert(at, kTokens[pick(sizeof kTokens / sizeof kTokens[0])]);
          break;
        default: {  // a row repeated or dropped
          const size_t s = page.find(L"<TR>", at), e = page.find(L"</TR>", s == std::wstring::npos ? at : s);
          if (s == std::wstring::npos || e == std::wstring::npos) break;
          if (pick(2))
            page.insert(e + 5, page.substr(s, e + 5 - s));
          else
            page.erase(s, e + 5 - s);
        }
      }
    }
    return page;
  }

  void CheckInvariants(CProgramAnalizer& p, bool result, const std::wstring& cleaned) {
    const auto& t = p.table();
    const int32_t records = t.RecordCount();
    int32_t placed = 0;
    while (placed < records && !t.Field(placed + 1, mv::kStationNo).empty()) ++placed;
    for (int32_t n = placed + 1; n <= records; ++n) ASSERT_TRUE(t.Field(n, mv::kStationNo).empty()) << n;
    if (result) {
      ASSERT_EQ(placed, records);
    }
    int32_t in_columns = 0;
    for (int16_t k = 1; k <= t.StationCount(); ++k) {
      const auto& s = t.Station(k);
      ASSERT_EQ(static_cast<size_t>(s.ProgramCount), s.Programs.size());
      for (size_t i = 0; i < s.Programs.size(); ++i) {
        const int32_t n = s.Programs[i];
        ASSERT_TRUE(n >= 1 && n <= placed);
        if (i) {
          ASSERT_LT(s.Programs[i - 1], n);
        }
        ASSERT_EQ(t.Field(n, mv::kStationNo), std::to_wstring(k));
        ASSERT_EQ(t.Field(n, mv::kColumnOrdinal), std::to_wstring(i + 1));
      }
      in_columns += s.ProgramCount;
    }
    ASSERT_EQ(in_columns, placed);

    // The one-pass cut against the row-by-row cut, where the header was read.
    const size_t s = cleaned.find(L"<TH align=middle CLASS = station>");
    const size_t e = s == std::wstring::npos ? s : cleaned.find(qv::test::morvek::kList1, s);
    if (e != std::wstring::npos) {
      ASSERT_EQ(p.page_text(), CutRowByRow(cleaned, e));
    }

    const auto lines = p.Get_ProgramLists();
    if (records == 0) {
      ASSERT_TRUE(lines.empty());
      return;
    }
    ASSERT_GE(p.Get_ProgramNum(), 1);
    ASSERT_EQ(static_cast<int32_t>(lines.size()), t.ListedCount());
    for (int32_t idx = 1; idx <= t.ListedCount(); ++idx) {
      const int32_t r = t.ListedRecord(idx);
      if (idx > 1) {
        ASSERT_LT(t.ListedRecord(idx - 1), r);
      }
      if (r > placed) {
        ASSERT_EQ(lines[idx - 1], L"");
        ASSERT_THROW(p.Get_ProgramList(idx), qv::Error);
      } else {
        ASSERT_EQ(p.Get_ProgramList(idx), lines[idx - 1]);
      }
      if (idx <= 3) {
        ASSERT_EQ(p.Get_ProgramText(idx).substr(0, 2), L"\r\n");
      }
    }
  }

  std::wstring Clean(std::wstring page) {
    for (const wchar_t* pattern : {L"[\\n\\r\\t]", L"(<IMG SRC=[^>]+>|<BR>)", L"( VALIGN =TOP)"}) {
      reg_->SetPattern(pattern);
      page = reg_->Replace(page, L"");
    }
    return page;
  }

  qv::ScopedCoInit com_;
  qv::ScopedTestClock clock_;
  std::shared_ptr<qv::CRegExp> reg_;
};

TEST_F(MorvekFuzzTest, MangledPagesKeepTheInvariants) {
  const std::wstring pages[] = {qv::test::morvek::ReadPage(L"tests/morvek/fixtures/small_night.html"),
                                qv::test::morvek::ReadPage(L"samples/morvek/tokyo_day.html")};
  const int cases = FuzzCases();
  for (int i = 0; i < cases; ++i) {
    std::mt19937 rng(7919u * static_cast<unsigned>(i) + 1u);
    const std::wstring page = Mangle(pages[i % 10 == 9 ? 1 : 0], rng);
    SCOPED_TRACE("case " + std::to_string(i));
    clock_.Set({2026, 5, 1, static_cast<int>(rng() % 24), static_cast<int>(rng() % 60), 0});
    CProgramAnalizer p;
    bool result = false;
    try {
      result = p.InitFromPage(page, static_cast<int16_t>(1 + rng() % 2), reg_);
    } catch (const qv::Error&) {
      continue;  // a failing call towards the host is an allowed end
    }
    CheckInvariants(p, result, Clean(page));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
