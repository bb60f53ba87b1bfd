// The quilby parser's steps on page text, with the clock set: broadcast day
// and address, page cut, cleaning, stations, programme sub-tables, the grid
// walk, and the list, title lines and contents texts that come out of them.
#include "parsers/quilby/quilby_analizer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/calendar.h"
#include "core/error.h"
#include "core/regexp.h"
#include "tests/quilby/quilby_pages.h"

namespace {

using qv::LocalDateTime;
using qv::quilby::CQuilbyAnalizer;
using qv::quilby::ProgramRecord;

const std::wstring kRoot = QV_QUILBY_SITE_ROOT;

// 2026/03/15 21:00:00, a Sunday evening.
constexpr LocalDateTime kEvening{2026, 3, 15, 21, 0, 0};

// Each test drives one CQuilbyAnalizer with a shared regular-expression object set to global
// matching and ignored case. The clock is set per test, and Start resets the parser before a new
// page.
class QuilbyParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reg_ = std::make_shared<qv::CRegExp>();
    reg_->SetGlobal(true);
    reg_->SetIgnoreCase(true);
    // An empty page fails the parse but leaves the parser reset for category 1, so tests can then
    // load text and call the steps directly.
    Start(1);
  }
  // The whole parse of `page`, as InitInstance runs it after the download.
  bool Parse(const std::wstring& page, int16_t category = 1) { return p_.ParsePage(page, category, reg_); }
  // A parser reset for `category` with no page, for the tests that drive
  // the steps one at a time.
  void Start(int16_t category) { EXPECT_FALSE(Parse(L"", category)); }
  // Stations are read from the first row; programme rows follow. The cut
  // keeps everything from after the grid's opening tag to the character in
  // front of the footer row, here the "x".
  static std::wstring Page(const std::wstring& header, const std::wstring& rows) {
    // The "\r\n" pieces are removed before the cut, which is why the "x", and not a line break, is
    // the character dropped in front of the footer row.
    return L"<html><body>menu<!--- navi-->\r\n<table border=1 width=100%>\r\n<tr>" + header + L"</tr>\r\n" + rows +
           L"x\r\n<tr><td>footer</td></tr><!--- link--></table></body></html>";
  }
  // Builds a programme sub-table: one row with an empty cell, then a cell holding the start time,
  // a space and the title, which the parser splits apart. more is placed after the row, still
  // inside the table.
  static std::wstring Sub(const std::wstring& time, const std::wstring& title, const std::wstring& more = L"") {
    return L"<table><tr><td></td><td>" + time + L" " + title + L"</td></tr>" + more + L"</table>";
  }
  // rowspan and bgcolor are the attributes that cleaning keeps on a cell and that the grid walk
  // reads. A span of 2 keeps the column covered for the next row too.
  static std::wstring Cell(const std::wstring& span, const std::wstring& colour, const std::wstring& text) {
    return L"<td rowspan=" + span + L" bgcolor=#" + colour + L">" + text + L"</td>";
  }
  // A header cell whose link text becomes the station name and whose href becomes the station
  // link.
  static std::wstring Station(const std::wstring& name) {
    return L"<td><a href='/st/" + name + L"'>" + name + L"</a></td>";
  }

  std::vector<std::wstring> Titles() {
    std::vector<std::wstring> t;
    for (int32_t n = 1; n <= p_.RecordCount(); ++n) t.push_back(p_.Record(n)[ProgramRecord::kTitle]);
    return t;
  }

  // Declared first, so it is constructed before, and destroyed after, the regular-expression
  // object and the parser.
  qv::ScopedCoInit com_;
  std::shared_ptr<qv::CRegExp> reg_;
  CQuilbyAnalizer p_;
};

// Before 04:00 the broadcast day is the previous calendar day. At 03:59:59 on 2026/03/15, category
// 1 gives the 14th and category 2 the 15th; at 04:00 they give the 15th and 16th. The last rows
// cross a year end and a leap day.
TEST_F(QuilbyParseTest, BroadcastDayTurnsAtFourAndTomorrowIsOneDayLater) {
  struct Case {
    LocalDateTime now;
    int16_t category;
    const wchar_t* day;
  } cases[] = {
      {{2026, 3, 15, 3, 59, 59}, 1, L"2026/03/14"}, {{2026, 3, 15, 3, 59, 59}, 2, L"2026/03/15"},
      {{2026, 3, 15, 3, 59, 59}, 3, L"2026/03/14"}, {{2026, 3, 15, 3, 59, 59}, 4, L"2026/03/15"},
      {{2026, 3, 15, 4, 0, 0}, 1, L"2026/03/15"},   {{2026, 3, 15, 4, 0, 0}, 2, L"2026/03/16"},
      {{2026, 3, 15, 4, 0, 0}, 3, L"2026/03/15"},   {{2026, 3, 15, 4, 0, 0}, 4, L"2026/03/16"},
      {{2026, 3, 15, 0, 0, 0}, 1, L"2026/03/14"},   {{2026, 3, 15, 0, 0, 0}, 2, L"2026/03/15"},
      {{2026, 3, 15, 0, 0, 0}, 3, L"2026/03/14"},   {{2026, 3, 15, 0, 0, 0}, 4, L"2026/03/15"},
      {{2027, 1, 1, 3, 0, 0}, 1, L"2026/12/31"},    {{2027, 1, 1, 3, 0, 0}, 2, L"2027/01/01"},
      {{2027, 1, 1, 3, 0, 0}, 3, L"2026/12/31"},    {{2027, 1, 1, 3, 0, 0}, 4, L"2027/01/01"},
      {{2028, 2, 28, 12, 0, 0}, 4, L"2028/02/29"},  {{2026, 12, 31, 23, 59, 59}, 2, L"2027/01/01"},
  };
  for (const auto& c : cases) {
    qv::ScopedTestClock clock(c.now);
    Start(c.category);
    bool slashes = false, digits = true;
    std::wstring day = c.day;
    // The flag picks the form, slashes when false and eight digits when true. The calls leave the
    // flag unchanged.
    EXPECT_EQ(p_.Get_ProgramDate(slashes), day) << c.category << " " << c.now.hour;
    EXPECT_FALSE(slashes);
    EXPECT_EQ(p_.Get_ProgramDate(digits), day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2));
    EXPECT_TRUE(digits);
  }
}

// The address is the root, then radio/, the area, the broadcast day in digits, and 24.html for AM
// (categories 1 and 2) or 24fm.html for FM (3 and 4). Even categories take the next day.
TEST_F(QuilbyParseTest, RequestAddressPicksAmOrFmPageAndDay) {
  qv::ScopedTestClock clock(kEvening);
  const struct {
    int16_t category;
    const wchar_t* path;
  } cases[] = {{1, L"radio/tokyo/2026031524.html"},
               {2, L"radio/tokyo/2026031624.html"},
               {3, L"radio/tokyo/2026031524fm.html"},
               {4, L"radio/tokyo/2026031624fm.html"}};
  for (const auto& c : cases) {
    Start(c.category);
    EXPECT_EQ(p_.RequestUrl(L"tokyo"), kRoot + c.path);
  }
  EXPECT_EQ(kRoot.back(), L'/');
  EXPECT_EQ(kRoot.compare(0, 7, L"http://"), 0);
}

TEST_F(QuilbyParseTest, PageCutKeepsTheGridBetweenTheMarkers) {
  const struct {
    const wchar_t* page;
    bool cut;
    const wchar_t* kept;
  } cases[] = {
      // From after the table's opening tag to two characters before the
      // footer row's "<tr"; a "<tr" without ">" counts.
      {L"a<table>b<!--- navi-->c<table id=g>KEEP<tr>rowYZ<tr foot<!--- link-->tail<tr>", true, L"KEEP<tr>rowY"},
      {L"<!--- navi--><table>x<tr><!--- link-->", true, L""},                 // r = s + 1: empty grid
      {L"<table>a<tr>b<!--- link-->", false, L""},                            // no navi marker
      {L"<table>x<!--- navi-->no table here<tr>x<!--- link-->", false, L""},  // no "<table" after it
      {L"<!--- navi--><table never closed <tr", false, L""},                  // no ">" after "<table"
      {L"<!--- navi--><table>ab<tr>cd", false, L""},                          // no link marker
      {L"<!--- link--><!--- navi--><table>ab<tr>cd", false, L""},             // link marker only before
      {L"<!--- navi--><table>abc<!--- link-->", false, L""},                  // no "<tr" in front of it
      {L"<tr<!--- navi--><table>abc<!--- link-->", false, L""},               // "<tr" at the first character
      {L"<!--- navi--><table>abc<t<!--- link-->r", false, L""},               // "<tr" not wholly before it
  };
  // The page text is checked only where the cut succeeds.
  for (const auto& c : cases) {
    p_.SetPageText(c.page);
    EXPECT_EQ(p_.CutPage(), c.cut) << c.page;
    if (c.cut) {
      EXPECT_EQ(p_.page_text(), c.kept) << c.page;
    }
  }
}

// When the "<tr" in front of the link marker lies at or before the grid start, the kept length
// comes out one below empty or less. The cut then throws E_INVALIDARG instead of returning false.
// In the first page, "<tr" follows "<table>" directly.
TEST_F(QuilbyParseTest, PageCutOfNegativeLengthFailsTowardsTheHost) {
  for (const wchar_t* page :
       {L"<!--- navi--><table><tr>foot<!--- link-->", L"x<tr><!--- navi--><table>ab<!--- link-->"}) {
    p_.SetPageText(page);
    try {
      p_.CutPage();
      // Reached only when the cut returns without throwing.
      ADD_FAILURE() << "no failure for " << page;
    } catch (const qv::Error& e) {
      EXPECT_EQ(e.hr(), E_INVALIDARG);
    }
  }
}

TEST_F(QuilbyParseTest, LineBreaksGoBeforeTheCut) {
  // With the line breaks the "\n" would be the character dropped in front
  // of the footer row; without them it is the "x".
  qv::ScopedTestClock clock(kEvening);
  // The parse still fails, since the header row holds no station link, but the cut has already run
  // by then.
  EXPECT_FALSE(Parse(L"<!--- navi-->\r\n<table>\r\n<tr><td>no station</td></tr>ax\n\r\n<tr><!--- link-->"));
  EXPECT_EQ(p_.page_text(), L"<tr><td>no station</td></tr>a");
}

// The cases pin which dress goes: align, valign, colspan, class and percent or quoted widths on
// cells, and every table attribute. The b, font, small and br tags go but keep their text, and the
// spacer image goes. A bare width=120, a lone target=_blank, <br/> and an image led by alt all
// stay.
TEST_F(QuilbyParseTest, CleaningDropsDressButKeepsSpansColoursAndIcons) {
  const struct {
    const wchar_t* before;
    const wchar_t* after;
  } cases[] = {
      {L"<td align=center width=50%>", L"<td>"},
      {L"<td align='left' width='12%' valign=top>", L"<td>"},
      {L"<td rowspan=2 bgcolor=#ffffce>", L"<td rowspan=2 bgcolor=#ffffce>"},
      {L"<td colspan=3 class=n rowspan='4' bgcolor='#DDEEFF'>", L"<td rowspan='4' bgcolor='#DDEEFF'>"},
      {L"<table border=0 cellpadding=2 cellspacing='0' bordercolor='' width=100%>", L"<table>"},
      {L"<td width=120>", L"<td width=120>"},
      {L"<a href=x target=_blank>", L"<a href=x target=_blank>"},
      {L"<a href=x target=blank taregt=top>", L"<a href=x>"},
      {L"<B><font color=red size=2>赤</FONT></b><small>小</small><br>", L"赤小"},
      {L"<img src='dot.gif' width=1><img alt=再 src=re.gif>", L"<img alt=再 src=re.gif>"},
      {L"<br/>", L"<br/>"},
  };
  for (const auto& c : cases) {
    p_.SetPageText(c.before);
    p_.CleanPage();
    EXPECT_EQ(p_.page_text(), c.after) << c.before;
  }
}

TEST_F(QuilbyParseTest, StationsComeFromTheLinkedHeaderCells) {
  p_.SetPageText(
      L"<td>corner</td><tr><td></td><td><a href='/st/a'>ＡＭ１</a></td><td>東京<a href=/st/b>ＡＭ２</a></td>"
      L"<td> <a href=\"/st/c\">ＡＭ３</a></td><td><a href=/st/d><b>x</b></a></td></tr><table>");
  // A cell counts only when its link text is plain, so the bold x is skipped. Text in front of the
  // link is appended in parentheses, even a lone space. A double-quoted href keeps its quotes,
  // while single quotes are stripped.
  ASSERT_TRUE(p_.Parse_Stations());
  ASSERT_EQ(p_.StationCount(), 3);
  EXPECT_EQ(p_.Station(1).StationName, L"ＡＭ１");
  EXPECT_EQ(p_.Station(1).StationLink, L"/st/a");
  EXPECT_EQ(p_.Station(2).StationName, L"ＡＭ２(東京)");
  EXPECT_EQ(p_.Station(2).StationLink, L"/st/b");
  EXPECT_EQ(p_.Station(3).StationName, L"ＡＭ３( )");
  EXPECT_EQ(p_.Station(3).StationLink, L"\"/st/c\"");
  EXPECT_EQ(p_.Station(3).ProgramCount, 0);
  // scan_pos is a 1-based position, left on the first character after the station row.
  EXPECT_EQ(p_.page_text().substr(p_.scan_pos() - 1), L"<table>");

  // Stations are read from the first row only, so a link in a later row does not count. Text with
  // no row, or a row that never closes, gives no stations either.
  for (const wchar_t* page : {L"<tr><td>corner</td><td>no link</td></tr><tr><td><a href=x>later</a></td></tr>",
                              L"<td><a href=x>no row</a></td>", L"<tr><td><a href=x>unclosed</a></td>"}) {
    Start(1);
    p_.SetPageText(page);
    EXPECT_FALSE(p_.Parse_Stations()) << page;
    EXPECT_EQ(p_.StationCount(), 0);
  }
}

TEST_F(QuilbyParseTest, SubTablesBecomeRecordsAndMarks) {
  qv::ScopedTestClock clock(kEvening);
  p_.SetPageText(
      L"<tr><table>header</table></tr>" + Sub(L"21:00", L"夜の歌") + L"|" +
      L"<table><img alt=再 src=a.gif><tr><td></td><td><img alt='字' src=b.gif>21:30 ニュース</td></tr>"
      L"<img alt=再 src=a.gif><img src=c.gif alt=no></table>|" +
      L"<table><tr><td>休止</td></tr></table>|" +
      L"<table>前<tr><td></td><td>22:00 第一部</td></tr>間<tr><td></td><td>22:30 第二部</td></tr>後</table>|" +
      L"<table border=1>kept</table>" + Sub(L"23:00", L"外", L"<table>inner</table>tail</table>"));
  // The header row "<tr><table>header</table></tr>" is 30 characters long, so 1-based position 31
  // is the first character after it, and its table is not taken as a programme.
  p_.SetScanPos(31);  // after the header row
  ASSERT_TRUE(p_.Parse_Programs());
  // Each sub-table opened by a plain "<table>" up to the first "</table>" becomes one record and
  // is replaced by "&prg;". The table with attributes is passed over.
  EXPECT_EQ(
      p_.page_text(),
      L"<tr><table>header</table></tr>&prg;|&prg;|&prg;|&prg;|<table border=1>kept</table>&prg;tail</table></table>");
  ASSERT_EQ(p_.RecordCount(), 5);

  const auto& r1 = p_.Record(1);
  EXPECT_EQ(r1[ProgramRecord::kTitle], L"夜の歌");
  EXPECT_EQ(r1[ProgramRecord::kStartTime], L"21:00");
  EXPECT_EQ(r1[ProgramRecord::kStartDateTime], L"2026/03/15 21:00:00");
  EXPECT_EQ(r1[ProgramRecord::kAttributeList], L"");
  EXPECT_EQ(r1[ProgramRecord::kStationNo], L"");

  // Icons go to the attribute list in page order, repeats kept, and leave
  // the time row free to match.
  const auto& r2 = p_.Record(2);
  EXPECT_EQ(r2[ProgramRecord::kAttributeList], L"再,字,再");
  // An image whose src comes before its alt is not taken as an icon and stays in both the time and
  // the title text.
  EXPECT_EQ(r2[ProgramRecord::kStartTime], L"21:30<img src=c.gif alt=no>");
  EXPECT_EQ(r2[ProgramRecord::kTitle], L"ニュース<img src=c.gif alt=no>");

  const auto& r3 = p_.Record(3);
  // A sub-table without a time row still makes a record, with every field empty.
  EXPECT_EQ(r3[ProgramRecord::kTitle], L"");
  EXPECT_EQ(r3[ProgramRecord::kStartTime], L"");
  EXPECT_EQ(r3[ProgramRecord::kStartDateTime], L"");

  // Text around the time rows stays in both fields.
  const auto& r4 = p_.Record(4);
  EXPECT_EQ(r4[ProgramRecord::kStartTime], L"前22:00間22:30後");
  EXPECT_EQ(r4[ProgramRecord::kTitle], L"前第一部間第二部後");
  // The start date-time joins the day, a space, the start-time text and ":00" as they stand, even
  // when the time holds extra text.
  EXPECT_EQ(r4[ProgramRecord::kStartDateTime], L"2026/03/15 前22:00間22:30後:00");

  // A nested table ends the sub-table at its own end tag.
  const auto& r5 = p_.Record(5);
  EXPECT_EQ(r5[ProgramRecord::kStartTime], L"23:00<table>inner");
  EXPECT_EQ(r5[ProgramRecord::kTitle], L"外<table>inner");
}

// The cases fit a rule where a start beginning with "0" that follows one beginning with "2" moves
// the day, once per parse. So 23:30 then 00:00 moves to the 16th, and the later 23:00 and 02:00
// stay there.
TEST_F(QuilbyParseTest, MidnightMovesTheRecordDayOnce) {
  qv::ScopedTestClock clock(kEvening);
  const struct {
    std::vector<const wchar_t*> times;
    std::vector<const wchar_t*> days;
  } cases[] = {
      {{L"23:30", L"00:00", L"01:00", L"23:00", L"02:00"},
       {L"2026/03/15", L"2026/03/16", L"2026/03/16", L"2026/03/16", L"2026/03/16"}},
      {{L"05:00", L"06:00"}, {L"2026/03/15", L"2026/03/15"}},            // the first record does not roll over
      {{L"23:00", L"", L"00:30"}, {L"2026/03/15", L"", L"2026/03/15"}},  // an empty predecessor moves nothing
      {{L"12:00", L"09:00"}, {L"2026/03/15", L"2026/03/15"}},
      {{L"23:00", L"19:55"}, {L"2026/03/15", L"2026/03/15"}},  // only a start with "0" moves the day
  };
  for (const auto& c : cases) {
    Start(1);
    std::wstring text = L"<tr></tr>";
    // An empty entry becomes a sub-table with no time row, which gives a record with empty fields.
    for (const wchar_t* t : c.times) text += *t ? Sub(t, L"番組") : L"<table>no time</table>";
    p_.SetPageText(text);
    // "<tr></tr>" is 9 characters long, so position 10 is the first character after it.
    p_.SetScanPos(10);
    ASSERT_TRUE(p_.Parse_Programs());
    ASSERT_EQ(p_.RecordCount(), static_cast<int32_t>(c.times.size()));
    for (size_t i = 0; i < c.times.size(); ++i) {
      const std::wstring day = c.days[i];
      EXPECT_EQ(p_.Record(static_cast<int32_t>(i + 1))[ProgramRecord::kStartDateTime],
                day.empty() ? L"" : day + L" " + c.times[i] + L":00")
          << i;
    }
  }
}

TEST_F(QuilbyParseTest, MidnightRollsOverAtTheEndOfTheYear) {
  qv::ScopedTestClock clock({2026, 12, 31, 20, 0, 0});
  p_.SetPageText(L"<tr></tr>" + Sub(L"23:50", L"a") + Sub(L"00:10", L"b"));
  p_.SetScanPos(10);
  ASSERT_TRUE(p_.Parse_Programs());
  // On 2026/12/31, 23:50 followed by 00:10 moves the second record into the new year.
  EXPECT_EQ(p_.Record(2)[ProgramRecord::kStartDateTime], L"2027/01/01 00:10:00");
}

TEST_F(QuilbyParseTest, SubTableWithoutEndFailsAndKeepsWhatCameBefore) {
  qv::ScopedTestClock clock(kEvening);
  p_.SetPageText(L"<tr></tr>" + Sub(L"21:00", L"a") + L"<table><tr><td></td><td>22:00 b</td></tr>");
  p_.SetScanPos(10);
  // The unclosed sub-table fails the step. The record before it and its mark stay, and the
  // unclosed table is left as plain text.
  EXPECT_FALSE(p_.Parse_Programs());
  EXPECT_EQ(p_.RecordCount(), 1);
  EXPECT_EQ(p_.page_text(), L"<tr></tr>&prg;<table><tr><td></td><td>22:00 b</td></tr>");

  Start(1);
  p_.SetPageText(L"<tr></tr>no sub-tables");
  p_.SetScanPos(10);
  // Text with no sub-table at all counts as success with no records.
  EXPECT_TRUE(p_.Parse_Programs());
  EXPECT_EQ(p_.RecordCount(), 0);
}

TEST_F(QuilbyParseTest, GridWalkPlacesCellsByRowSpan) {
  qv::ScopedTestClock clock(kEvening);
  // Two stations: a two-row drama in column 1 beside a one-row filler, then
  // a cartoon (colour in capitals) in the freed column 2.
  ASSERT_TRUE(Parse(Page(Station(L"Ａ") + Station(L"Ｂ"),
                         L"<tr>" + Cell(L"2", L"ffffce", Sub(L"21:00", L"劇場")) + Cell(L"1", L"ffffff", L"") +
                             L"</tr><tr>" + Cell(L"1", L"DDEEFF", Sub(L"22:00", L"アニメ劇場")) + L"</tr>")));
  // bgcolor picks the genre: ffffce gives ドラマ and DDEEFF gives アニメ whatever the letter case. The
  // filler takes a column but holds no sub-table, so it makes no record.
  ASSERT_EQ(p_.RecordCount(), 2);
  const auto& r1 = p_.Record(1);
  EXPECT_EQ(r1[ProgramRecord::kStationNo], L"1");
  EXPECT_EQ(r1[ProgramRecord::kColumnOrdinal], L"1");
  EXPECT_EQ(r1[ProgramRecord::kGenre], L"ドラマ");
  const auto& r2 = p_.Record(2);
  EXPECT_EQ(r2[ProgramRecord::kStationNo], L"2");
  EXPECT_EQ(r2[ProgramRecord::kColumnOrdinal], L"1");
  EXPECT_EQ(r2[ProgramRecord::kGenre], L"アニメ");
  EXPECT_EQ(p_.Station(1).Programs, std::vector<int32_t>{1});
  EXPECT_EQ(p_.Station(2).Programs, std::vector<int32_t>{2});
}

// Each case runs a whole parse over two stations and lists the station number and genre the walk
// gave each record. An empty station means the record was never placed, and the parse then returns
// false.
TEST_F(QuilbyParseTest, GridWalkCases) {
  qv::ScopedTestClock clock(kEvening);
  const std::wstring prg1 = Sub(L"21:00", L"一"), prg2 = Sub(L"21:30", L"二"), prg3 = Sub(L"22:00", L"三");
  // The cases show the following rules. A bare cell takes a column only if it holds a programme,
  // and then does not cover it, like a span of 0. The row tag must be lower case, though cells may
  // be upper case. ffffff gives no genre. A span without a colour is passed over, leaving its
  // record unplaced.
  const struct {
    const char* what;
    std::wstring rows;
    bool ok;
    std::vector<const wchar_t*> station_no;  // per record
    std::vector<const wchar_t*> genre;
  } cases[] = {
      {"a bare time cell takes no column",
       L"<tr><td>21</td>" + Cell(L"1", L"ffcf9c", prg1) + L"</tr>",
       true,
       {L"1"},
       {L"グルメ料理"}},
      {"row span 0 leaves the column free",
       L"<tr>" + Cell(L"0", L"ffdddd", prg1) + Cell(L"1", L"ddffdd", prg2) + L"</tr>",
       true,
       {L"1", L"1"},
       {L"映画", L"音楽"}},
      {"a bare programme cell takes but does not cover",
       L"<tr><td>" + prg1 + L"</td>" + Cell(L"1", L"eeddff", prg2) + L"</tr>",
       true,
       {L"1", L"1"},
       {L"", L"スポーツ"}},
      {"colour outside the table", L"<tr>" + Cell(L"1", L"ffffff", prg1) + L"</tr>", true, {L"1"}, {L""}},
      {"capital tags and quotes",
       L"<TR><TD ROWSPAN='1' BGCOLOR='#FFFFCE'>" + prg1 + L"</td></tr>",
       false,
       {L""},
       {L""}},
      {"upper-case cell in a lower-case row",
       L"<tr><TD ROWSPAN='1' BGCOLOR='#FFFFCE'>" + prg1 + L"</TD></tr>",
       true,
       {L"1"},
       {L"ドラマ"}},
      {"a span without a colour is not seen", L"<tr><td rowspan=1>" + prg1 + L"</td></tr>", false, {L""}, {L""}},
      {"fewer cells than records",
       L"<tr>" + Cell(L"1", L"ffffce", prg1) + L"<td rowspan=1>" + prg2 + L"</td></tr>",
       false,
       {L"1", L""},
       {L"ドラマ", L""}},
      {"covered columns wait for the rows below",
       L"<tr>" + Cell(L"2", L"ffffce", prg1) + Cell(L"1", L"ffffce", prg2) + L"</tr><tr>" +
           Cell(L"1", L"ffffce", prg3) + L"</tr>",
       true,
       {L"1", L"2", L"2"},
       {L"ドラマ", L"ドラマ", L"ドラマ"}},
      {"a cell with no free column is ignored",
       L"<tr>" + Cell(L"1", L"ffffff", L"") + Cell(L"1", L"ffffff", L"") + Cell(L"1", L"ffcf9c", prg1) + L"</tr><tr>" +
           Cell(L"1", L"ffffce", prg2) + L"</tr>",
       false,
       {L"1", L""},
       {L"ドラマ", L""}},
  };
  // In the last case the third cell finds no free column and is dropped without using up its
  // programme. Record 1 then takes the station and genre of the next row's cell, and record 2 is
  // left unplaced.
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(Page(Station(L"Ａ") + Station(L"Ｂ"), c.rows)), c.ok) << c.what;
    ASSERT_EQ(p_.RecordCount(), static_cast<int32_t>(c.station_no.size())) << c.what;
    for (int32_t n = 1; n <= p_.RecordCount(); ++n) {
      EXPECT_EQ(p_.Record(n)[ProgramRecord::kStationNo], c.station_no[n - 1]) << c.what << " " << n;
      EXPECT_EQ(p_.Record(n)[ProgramRecord::kGenre], c.genre[n - 1]) << c.what << " " << n;
    }
  }
}

TEST_F(QuilbyParseTest, SurplusMarksAndRowsAfterTheLastRecordAreLeftAlone) {
  qv::ScopedTestClock clock(kEvening);
  // The page's own text holds a mark: one more programme cell than records.
  ASSERT_TRUE(
      Parse(Page(Station(L"Ａ") + Station(L"Ｂ"), L"<tr>" + Cell(L"1", L"ffffce", Sub(L"21:00", L"一")) +
                                                      Cell(L"1", L"ffffce", L"&prg;") + L"</tr><tr><td>unclosed")));
  // The walk stops once every record is placed, so the surplus cell and the unclosed row after it
  // do not fail the parse. Station 2 ends with no programmes.
  ASSERT_EQ(p_.RecordCount(), 1);
  EXPECT_EQ(p_.Station(1).ProgramCount, 1);
  EXPECT_EQ(p_.Station(2).ProgramCount, 0);
}

TEST_F(QuilbyParseTest, NoProgrammeSubTableIsSuccessWithoutRecords) {
  qv::ScopedTestClock clock(kEvening);
  EXPECT_TRUE(Parse(Page(Station(L"Ａ"), L"<tr><td>no programmes</td></tr>")));
  EXPECT_EQ(p_.RecordCount(), 0);
  // With no records the list is empty, and any position gives an empty line.
  EXPECT_EQ(p_.Get_ProgramNum(), 0);
  EXPECT_TRUE(p_.Get_ProgramLists().empty());
  EXPECT_EQ(p_.Get_ProgramList(1), L"");
}

// Column Ａ: 21:00 一, 21:30 二, 22:00 三; column Ｂ: 21:00 甲 (two rows),
// 22:00 乙. Records in page order: 一 甲 二 三 乙.
class QuilbyListTest : public QuilbyParseTest {
 protected:
  // The clock is set only for the parse; the list calls read it again, and ListAt sets it for them
  // separately. The second header cell names its station Ｂ(東京).
  void ParseAt(int16_t category, const LocalDateTime& at) {
    qv::ScopedTestClock clock(at);
    ASSERT_TRUE(QuilbyParseTest::Parse(
        Page(Station(L"Ａ") + L"<td>東京<a href=/b>Ｂ</a></td>",
             L"<tr>" + Cell(L"1", L"ffffce", Sub(L"21:00", L"一", L"<img alt=再 src=r.gif><img alt=9・30 src=t.gif>")) +
                 Cell(L"2", L"ddeeff", Sub(L"21:00", L"甲")) + L"</tr><tr>" +
                 Cell(L"1", L"ffffff", Sub(L"21:30", L"二", L"<img alt=1・2 src=x.gif>")) + L"</tr><tr>" +
                 Cell(L"1", L"ffffff", Sub(L"22:00", L"三")) + Cell(L"1", L"ffcf9c", Sub(L"22:00", L"乙")) + L"</tr>"),
        category));
    ASSERT_EQ(p_.RecordCount(), 5);
  }
  std::vector<std::wstring> ListAt(const LocalDateTime& at) {
    qv::ScopedTestClock clock(at);
    return p_.Get_ProgramLists();
  }
};

TEST_F(QuilbyListTest, NothingEndedListsAllAndTheLastPositionHasNoEnd) {
  ParseAt(1, kEvening);
  EXPECT_EQ(p_.Get_ProgramNum(), 5);
  EXPECT_EQ(p_.Get_ProgramList(1), L"");  // no list built yet
  EXPECT_EQ(p_.Get_ProgramText(1), L"");
  EXPECT_EQ(p_.Get_ProgramParam(1, 2), L"");
  // At 21:29:59 nothing has ended yet. Each line holds the title, the start, "～" with the next
  // start in the same column, the station, and the genre in brackets when there is one. A column's
  // last programme has nothing after "～", and the list's last line has no "～" at all.
  const std::vector<std::wstring> expected = {L"一 21:00～21:30 Ａ [ドラマ]", L"甲 21:00～22:00 Ｂ(東京) [アニメ]",
                                              L"二 21:30～22:00 Ａ", L"三 22:00～ Ａ",
                                              L"乙 22:00 Ｂ(東京) [グルメ料理]"};
  EXPECT_EQ(ListAt({2026, 3, 15, 21, 29, 59}), expected);
  EXPECT_EQ(p_.Get_ProgramNum(), 5);
  EXPECT_EQ(p_.Get_ProgramList(5), expected[4]);
}

TEST_F(QuilbyListTest, EndedProgrammesLeaveInTheirEndMinute) {
  ParseAt(3, kEvening);
  const std::vector<std::wstring> expected = {L"甲 21:00～22:00 Ｂ(東京) [アニメ]", L"二 21:30～22:00 Ａ",
                                              L"三 22:00～ Ａ", L"乙 22:00～ Ｂ(東京) [グルメ料理]"};
  // At 21:30:00, 一 reaches its end minute and drops out. The remaining four lines are renumbered
  // from 1, and the last one now carries "～".
  EXPECT_EQ(ListAt({2026, 3, 15, 21, 30, 0}), expected);
  EXPECT_EQ(p_.Get_ProgramNum(), 4);
  // Fields of listed programme 1, now 甲, are read by number, and the values match its start, genre
  // and start date-time. Fields 0 and 8, like list positions 0 and 5, give empty text.
  EXPECT_EQ(p_.Get_ProgramParam(1, 2), L"21:00");
  EXPECT_EQ(p_.Get_ProgramParam(1, 4), L"アニメ");
  EXPECT_EQ(p_.Get_ProgramParam(1, 6), L"2");
  EXPECT_EQ(p_.Get_ProgramParam(1, 7), L"1");
  EXPECT_EQ(p_.Get_ProgramParam(1, 3), L"2026/03/15 21:00:00");
  EXPECT_EQ(p_.Get_ProgramParam(1, 0), L"");
  EXPECT_EQ(p_.Get_ProgramParam(1, 8), L"");
  EXPECT_EQ(p_.Get_ProgramList(0), L"");
  EXPECT_EQ(p_.Get_ProgramList(5), L"");
  // The last programme of each column never leaves the list.
  EXPECT_EQ(ListAt({2026, 3, 16, 9, 0, 0}),
            (std::vector<std::wstring>{L"三 22:00～ Ａ", L"乙 22:00～ Ｂ(東京) [グルメ料理]"}));
}

TEST_F(QuilbyListTest, TomorrowListsEverything) {
  ParseAt(2, kEvening);
  // Category 2 is tomorrow, so nothing has ended: all five programmes are listed even at 21:00,
  // and their dates fall on 2026/03/16.
  EXPECT_EQ(ListAt(kEvening).size(), 5u);
  EXPECT_EQ(p_.Get_ProgramParam(1, 3), L"2026/03/16 21:00:00");
}

TEST_F(QuilbyListTest, ContentsTextHoldsTheIconsWithTimesMended) {
  ParseAt(1, kEvening);
  ListAt(kEvening);
  // Icons follow "[番組属性] &rr;", joined by commas; "9・30" is written as "9:30" while "1・2" stays as
  // it is. A record without icons gives only "\r\n", and positions outside the five give empty
  // text.
  EXPECT_EQ(p_.Get_ProgramText(1), L"\r\n[番組属性] &rr;再,9:30\r\n\r\n");
  EXPECT_EQ(p_.Get_ProgramText(2), L"\r\n");
  EXPECT_EQ(p_.Get_ProgramText(3), L"\r\n[番組属性] &rr;1・2\r\n\r\n");
  EXPECT_EQ(p_.Get_ProgramText(6), L"");
  EXPECT_EQ(p_.Get_ProgramText(-1), L"");
}

TEST_F(QuilbyListTest, RecordsTheWalkNeverReachedAreListedWithoutTitle) {
  qv::ScopedTestClock clock(kEvening);
  EXPECT_FALSE(Parse(Page(Station(L"Ａ"), L"<tr>" + Cell(L"1", L"ffffce", Sub(L"21:00", L"一")) + L"<td rowspan=1>" +
                                              Sub(L"22:00", L"二") + L"</td></tr>")));
  ASSERT_EQ(p_.RecordCount(), 2);
  // A record the walk never placed is listed as an empty line. Asking for that line by position
  // throws qv::Error, while its fields and contents text can still be read.
  EXPECT_EQ(p_.Get_ProgramLists(), (std::vector<std::wstring>{L"一 21:00～ Ａ [ドラマ]", L""}));
  EXPECT_THROW(p_.Get_ProgramList(2), qv::Error);
  EXPECT_EQ(p_.Get_ProgramParam(2, 1), L"二");
  EXPECT_EQ(p_.Get_ProgramText(2), L"\r\n");
}

TEST_F(QuilbyListTest, NextProgrammeWithoutTimeLeavesTheEndOpen) {
  qv::ScopedTestClock clock(kEvening);
  ASSERT_TRUE(Parse(Page(Station(L"Ａ"), L"<tr>" + Cell(L"1", L"ffffce", Sub(L"20:00", L"一")) + L"</tr><tr>" +
                                             Cell(L"1", L"ffffce", L"<table>休止</table>") + L"</tr>")));
  // With no start after it, 一 keeps an open end. The timeless record is listed with an empty title
  // and time but keeps its station and genre.
  EXPECT_EQ(p_.Get_ProgramLists(), (std::vector<std::wstring>{L"一 20:00～ Ａ [ドラマ]", L"  Ａ [ドラマ]"}));
}

// The generated full-day pages parse whole: every programme cell becomes a
// placed record, and the day moves on once, at the first programme after
// midnight.
TEST_F(QuilbyParseTest, FullDaySamplePagesParseWhole) {
  qv::ScopedTestClock clock(kEvening);
  for (const wchar_t* sample : {L"samples/quilby/tokyo_am.html", L"samples/quilby/tokyo_fm.html"}) {
    const std::wstring page = qv::test::ReadQuilbyPage(sample);
    ASSERT_FALSE(page.empty()) << sample;
    ASSERT_TRUE(Parse(page)) << sample;
    // Each programme sub-table in the raw page opens with "<table border=0" before cleaning, so
    // counting those gives the number of records expected.
    EXPECT_EQ(p_.RecordCount(), qv::test::CountOf(page, L"<table border=0")) << sample;
    EXPECT_GE(p_.StationCount(), 8);
    int32_t placed = 0;
    for (int16_t k = 1; k <= p_.StationCount(); ++k) placed += p_.Station(k).ProgramCount;
    EXPECT_EQ(placed, p_.RecordCount());
    bool after_midnight = false;
    for (int32_t n = 1; n <= p_.RecordCount(); ++n) {
      const ProgramRecord& r = p_.Record(n);
      ASSERT_FALSE(r[ProgramRecord::kStationNo].empty()) << n;
      ASSERT_EQ(r[ProgramRecord::kStartTime].size(), 5u) << n;
      if (n > 1 && r[ProgramRecord::kStartTime][0] == L'0' && p_.Record(n - 1)[ProgramRecord::kStartTime][0] == L'2')
        after_midnight = true;
      // Records before the first "0" start that follows a "2" start carry the broadcast day;
      // records from it onwards carry the next day.
      EXPECT_EQ(r[ProgramRecord::kStartDateTime].substr(0, 10), after_midnight ? L"2026/03/16" : L"2026/03/15") << n;
    }
    EXPECT_TRUE(after_midnight);
    const std::vector<std::wstring> lines = p_.Get_ProgramLists();
    // At 21:00 earlier programmes have ended, so fewer lines than records come back, and every
    // line carries "～".
    EXPECT_LT(lines.size(), static_cast<size_t>(p_.RecordCount()));
    for (const auto& line : lines) EXPECT_NE(line.find(L"～"), std::wstring::npos) << line;
  }
}

}  // namespace
