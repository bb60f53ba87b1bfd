// The morvek parser's steps on small pages, with the clock set: broadcast
// day and request, cleaning, stations and repeated header rows, time cells
// and the midnight roll-over, title splitting, the grid walk, the list, the
// title line and the contents text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/error.h"
#include "core/ole.h"
#include "core/regexp.h"
#include "parsers/morvek/morvek_analizer.h"
#include "tests/morvek/morvek_page.h"

namespace {

using namespace qv::test::morvek;
using qv::LocalDateTime;
using qv::morvek::CProgramAnalizer;
namespace mv = qv::morvek;

// The clock stands at 2026-12-15 10:00. Parse hands a page straight to ParsePage without any
// fetch, so each test builds its page from morvek_page.h parts.
class MorvekParserTest : public ::testing::Test {
 protected:
  MorvekParserTest() : clock_(LocalDateTime{2026, 12, 15, 10, 0, 0}) {
    reg_ = std::make_shared<qv::CRegExp>();
    reg_->SetGlobal(true);
    reg_->SetIgnoreCase(true);
  }
  bool Parse(const std::wstring& page, int16_t category = 1) { return parser_.ParsePage(page, category, reg_); }
  // Records are numbered from 1; Field with record 0 gives an empty string.
  const std::wstring& Field(int32_t n, int16_t f) { return parser_.table().Field(n, f); }
  int32_t Records() { return parser_.table().RecordCount(); }

  qv::ScopedCoInit com_;
  qv::ScopedTestClock clock_;
  std::shared_ptr<qv::CRegExp> reg_;
  CProgramAnalizer parser_;
};

// --- broadcast day and request ------------------------------------------

TEST_F(MorvekParserTest, BroadcastDayBeginsAtFive) {
  // Category 1 is the current broadcast day and category 2 the one after it, and the day starts at
  // 05:00. For example, at 04:59:59 on 12/15 category 1 is 12/14; on 2028-03-01 at 04:00 it is the
  // leap day 02/29.
  struct Case {
    LocalDateTime now;
    int16_t category;
    const wchar_t* day;
  };
  const Case cases[] = {
      {{2026, 12, 15, 4, 59, 59}, 1, L"2026/12/14"}, {{2026, 12, 15, 4, 59, 59}, 2, L"2026/12/15"},
      {{2026, 12, 15, 5, 0, 0}, 1, L"2026/12/15"},   {{2026, 12, 15, 5, 0, 0}, 2, L"2026/12/16"},
      {{2026, 12, 15, 0, 0, 0}, 1, L"2026/12/14"},   {{2028, 3, 1, 4, 0, 0}, 1, L"2028/02/29"},
      {{2027, 3, 1, 4, 0, 0}, 1, L"2027/02/28"},     {{2027, 1, 1, 4, 30, 0}, 1, L"2026/12/31"},
      {{2026, 12, 31, 23, 0, 0}, 2, L"2027/01/01"},
  };
  for (const Case& c : cases) {
    clock_.Set(c.now);
    // An empty page fails, but the broadcast day is still set, so Get_ProgramDate can be read
    // afterwards.
    ASSERT_FALSE(Parse(L"", c.category));
    // url_type selects the form and is left as passed: false gives "yyyy/mm/dd", and true gives
    // the eight digits used in the request.
    bool url_type = false;
    EXPECT_EQ(parser_.Get_ProgramDate(url_type), c.day) << c.now.hour << " cat " << c.category;
    EXPECT_FALSE(url_type);
    url_type = true;
    std::wstring digits = c.day;
    digits.erase(7, 1);
    digits.erase(4, 1);
    EXPECT_EQ(parser_.Get_ProgramDate(url_type), digits);
    EXPECT_TRUE(url_type);
  }
}

TEST_F(MorvekParserTest, RequestAddressCarriesDayAndArea) {
  // At 04:59 on New Year's Day the broadcast day is still 2026-12-31, which gives sdate=20261231.
  clock_.Set({2027, 1, 1, 4, 59, 0});
  ASSERT_FALSE(Parse(L"", 1));
  EXPECT_EQ(parser_.RequestUrl(L"008"),
            std::wstring(QV_MORVEK_SITE_ROOT) +
                L"tv.php?mode=06&site=007&category=rn&sdate=20261231&shour=05&lhour=24&area=008"
                L"&stationbar=7,13,18&template=program");
}

// --- cleaning ---------------------------------------------------------------

TEST_F(MorvekParserTest, CleaningRemovesBreaksImagesAndAlignment) {
  // Tracing the cleaning: "a\r\nb\tc" becomes "abc", and IMG tags go whatever their case or
  // attributes. "<BR>" and "<br>" go but "<BR >" and "<br/>" stay. " VALIGN =TOP" goes in either
  // case only with the space before the equals sign, so "VALIGN=TOP" stays.
  const std::wstring tail =
      L"a\r\nb\tc<IMG SRC=\"x.gif\" alt=1>d<img src=y>e<BR>f<br>g<BR >h<br/>i"
      L"<TD VALIGN =TOP><TD valign =top><TD VALIGN=TOP>";
  ASSERT_TRUE(Parse(Page(Station(L"Ａ局"), tail)));
  const std::wstring& text = parser_.page_text();
  EXPECT_NE(text.find(L"abcdefg<BR >h<br/>i<TD><TD><TD VALIGN=TOP>"), std::wstring::npos) << text;
}

// --- stations and repeated header rows ---------------------------------------

TEST_F(MorvekParserTest, StationCells) {
  // Four header cells give three stations. A linked name is read from inside its font tag, while a
  // cell with a link but no font tag gives no station. "&amp;" is kept as written. The station
  // cell after the marker is not counted.
  const std::wstring stations = LinkedStation(L"ＮＨＫ第１") + Station(L"ラジオ 日本&amp;") +
                                L"<TH align=middle CLASS = station><A HREF =\"/x\">リンクだけ</A></TH>" +
                                Station(L"ＦＭ東京");
  ASSERT_TRUE(Parse(Page(stations, Station(L"表の後"))));
  const auto& t = parser_.table();
  ASSERT_EQ(t.StationCount(), 3);
  EXPECT_EQ(t.Station(1).StationName, L"ＮＨＫ第１");
  EXPECT_EQ(t.Station(2).StationName, L"ラジオ 日本&amp;");
  EXPECT_EQ(t.Station(3).StationName, L"ＦＭ東京");
  // scan_pos is the 1-based position where the LIST1 marker starts, so with no rows the walk has
  // not moved past it and no record is made, yet the parse succeeds.
  EXPECT_EQ(parser_.scan_pos(), static_cast<int32_t>(parser_.page_text().find(kList1)) + 1);
  EXPECT_EQ(Records(), 0);
}

// A parse needs a station cell in the header and the marker after it. An empty header row, a
// missing marker or a station only after the marker each fail, and the failure leaves no stations.
TEST_F(MorvekParserTest, PagesWithoutHeaderOrMarker) {
  EXPECT_FALSE(Parse(L""));
  EXPECT_FALSE(Parse(L"<TR><TH>&nbsp;</TH></TR>" + kList1));
  EXPECT_FALSE(Parse(L"<TR>" + Station(L"Ａ") + L"</TR>"));
  EXPECT_FALSE(Parse(kList1 + Station(L"Ａ")));
  EXPECT_EQ(parser_.table().StationCount(), 0);
  // A header without any cell the pattern reads.
  EXPECT_FALSE(Parse(L"<TH align=middle CLASS = station><A HREF =\"/x\">Ａ</A>" + kList1));
}

// Each full header row after the marker is cut out, back-to-back copies included, and the header
// before the marker stays. The cut rows add no stations.
TEST_F(MorvekParserTest, RepeatedHeaderRowsAreCut) {
  const std::wstring header = L"<TR><TH>&nbsp;</TH>" + Station(L"Ａ") + L"</TR>";
  const std::wstring before = L"<HTML><TABLE>" + header;
  const std::wstring page = before + kList1 + L"<TR>r1</TR>" + header + header + L"<TR>r2</TR>" + header + L"end";
  ASSERT_TRUE(Parse(page));
  EXPECT_EQ(parser_.page_text(), before + kList1 + L"<TR>r1</TR><TR>r2</TR>end");
  EXPECT_EQ(parser_.table().StationCount(), 1);
}

// The complete copy after the marker is still cut, but a header row without "</TR>" stays in the
// text and fails the parse, with the stations read and no records.
TEST_F(MorvekParserTest, HeaderRowWithoutRowEndFails) {
  const std::wstring header = L"<TR><TH>&nbsp;</TH>" + Station(L"Ａ") + L"</TR>";
  const std::wstring before = L"<TABLE>" + header + kList1;
  EXPECT_FALSE(Parse(before + L"<TR>r1</TR>" + header + L"x<TR><TH>&nbsp;</TH><TH>cut"));
  EXPECT_EQ(parser_.page_text(), before + L"<TR>r1</TR>x<TR><TH>&nbsp;</TH><TH>cut");
  EXPECT_EQ(parser_.table().StationCount(), 1);
  EXPECT_EQ(Records(), 0);
}

// --- time cells and the midnight roll-over ------------------------------------

TEST_F(MorvekParserTest, MidnightRollsOverOnce) {
  // Start times 23:50, 00:10, 04:00, 20:00, 01:00. Only the first drop to an earlier time moves
  // the date to 12/16. After it the date stays even when the time falls again, so 01:00 after
  // 20:00 is still 12/16.
  const std::wstring rows = Row(Program(1, L"J", L"23:50", L"夜")) + Row(Program(1, L"J", L"00:10", L"深夜")) +
                            Row(Program(1, L"J", L"04:00", L"早朝")) + Row(Program(1, L"J", L"20:00", L"変")) +
                            Row(Program(1, L"J", L"01:00", L"変の後"));
  ASSERT_TRUE(Parse(Page(Station(L"Ａ"), rows)));
  ASSERT_EQ(Records(), 5);
  const wchar_t* expected[] = {L"2026/12/15 23:50:00", L"2026/12/16 00:10:00", L"2026/12/16 04:00:00",
                               L"2026/12/16 20:00:00", L"2026/12/16 01:00:00"};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(Field(n, mv::kStartDateTime), expected[n - 1]) << n;
  EXPECT_EQ(Field(2, mv::kStartTime), L"00:10");
  EXPECT_EQ(Field(0, mv::kStartTime), L"");
}

// A roll-over needs an earlier, later time: a first programme at 00:30 keeps the broadcast day's
// date.
TEST_F(MorvekParserTest, FirstProgrammeAfterMidnightKeepsTheDay) {
  ASSERT_TRUE(Parse(Page(Station(L"Ａ"), Row(Program(1, L"J", L"00:30", L"深夜")))));
  EXPECT_EQ(Field(1, mv::kStartDateTime), L"2026/12/15 00:30:00");
}

// A half-width space after the time, a tag such as <B> in the title and a one-digit hour each make
// the cell give no record. The cell with links gives one, with the link text dropped from its
// title.
TEST_F(MorvekParserTest, TimeCellsThatGiveNoRecord) {
  const std::wstring rows =
      L"<TR><TD ROWSPAN =1 CLASS = genreJ><TT>05:00 半角の空白</TT></TD></TR>"
      L"<TR><TD ROWSPAN =1 CLASS = genreJ><TT>05:10　太字<B>x</B></TT></TD></TR>"
      L"<TR><TD ROWSPAN =1 CLASS = genreJ><TT>5:20　一桁</TT></TD></TR>"
      L"<TR><TD ROWSPAN =1 CLASS = genreJ><TT>05:30　題<A HREF =\"/p\">詳細</A>"
      L"<A HREF =\"/q\">他</A></TT></TD></TR>";
  // Cells and records pair by order alone: the one record goes to the
  // first grid cell.
  ASSERT_TRUE(Parse(Page(Station(L"Ａ"), rows)));
  ASSERT_EQ(Records(), 1);
  EXPECT_EQ(Field(1, mv::kTitle), L"題");
  EXPECT_EQ(Field(1, mv::kStartTime), L"05:30");
}

// --- attribute markers and the split --------------------------------------

TEST_F(MorvekParserTest, TitleSplitAndAttributes) {
  struct Case {
    const wchar_t* raw;
    const wchar_t* title;
    const wchar_t* details;
    const wchar_t* attributes;
  };
  // From the cases: attribute markers leave the title and join the list in order. "[ニュース]" stays
  // in the title and "[天気]" moves to its end, while "[映]" and lower-case markers vanish. Text
  // after each "▽" becomes details joined with "。", and credits such as "[出]" stay in the details.
  const Case cases[] = {
      {L"番組名[再][Ｓ]▽一つ目▽二つ目", L"番組名", L"一つ目。二つ目", L"再放送,ステレオ放送"},
      {L"番組名[ニュース][再]▽一つ目", L"番組名[ニュース]", L"一つ目", L"再放送"},
      {L"[S1]朝[S1]", L"朝", L"", L"SDTV1,SDTV1"},
      {L"[映]映画[ニュース]", L"映画[ニュース]", L"", L""},
      {L"[天気]天気予報", L"天気予報[天気]", L"", L""},
      {L"[天気]ニュースと天気[ニュース]", L"ニュースと天気[ニュース][天気]", L"", L""},
      {L"小文字[s1][ss]", L"小文字", L"", L""},
      {L"▽▽冒頭から▽続き", L"", L"冒頭から。続き", L""},
      {L"▽", L"", L"", L""},
      {L"何もなし", L"何もなし", L"", L""},
      {L"劇場[出]山田　太郎▽解説", L"劇場", L"[出]山田　太郎。解説", L""},
      {L"夜話▽話[司]鈴木▽次", L"夜話", L"話[司]鈴木。次", L""},
      {L"全部[Ｓ][S2][S3][SS][デ][Ｗ][二][文][双][新][手話][多][吹]", L"全部", L"",
       L"ステレオ放送,SDTV2,SDTV3,サラウンドステレオ,データ放送,ワイドビジョン,二ヶ国語放送,文字多重放送,"
       L"双方向サービス,新番組,手話,音声多重放送,吹き替え"},
      {L"重なり[[Ｓ]Ｓ][再]", L"重なり", L"", L"ステレオ放送,再放送"},
  };
  for (const Case& c : cases) {
    // Each parse replaces the table of the one before, so record 1 is always this case's
    // programme.
    ASSERT_TRUE(Parse(Page(Station(L"Ａ"), Row(Program(1, L"J", L"05:00", c.raw))))) << c.raw;
    EXPECT_EQ(Field(1, mv::kTitle), c.title) << c.raw;
    EXPECT_EQ(Field(1, mv::kDetails), c.details) << c.raw;
    EXPECT_EQ(Field(1, mv::kAttributeList), c.attributes) << c.raw;
  }
}

// --- the grid walk --------------------------------------------------------------

TEST_F(MorvekParserTest, GridWalkOfTwoStations) {
  // Row 1 has A's programme spanning two rows and B's filler. In row 2, A is still covered, so the
  // 05:05 cell goes to B. The filler takes no record. Genre J gives ニュース and B gives ドラマ.
  const std::wstring rows = Row(Program(2, L"J", L"05:00", L"朝") + Filler(1)) + Row(Program(1, L"B", L"05:05", L"劇"));
  ASSERT_TRUE(Parse(Page(Station(L"Ａ") + Station(L"Ｂ"), rows)));
  EXPECT_EQ(Field(1, mv::kStationNo), L"1");
  EXPECT_EQ(Field(1, mv::kColumnOrdinal), L"1");
  EXPECT_EQ(Field(1, mv::kGenre), L"ニュース");
  EXPECT_EQ(Field(2, mv::kStationNo), L"2");
  EXPECT_EQ(Field(2, mv::kColumnOrdinal), L"1");
  EXPECT_EQ(Field(2, mv::kGenre), L"ドラマ");
  EXPECT_EQ(parser_.table().Station(1).Programs, std::vector<int32_t>{1});
  EXPECT_EQ(parser_.table().Station(2).ProgramCount, 1);
}

TEST_F(MorvekParserTest, RowSpanZeroLeavesTheColumnFree) {
  // A span of 0 covers no later row, so the next cell of the row lands in column 1 again as its
  // second programme, and the third cell moves on to column 2.
  const std::wstring rows =
      Row(Program(0, L"J", L"05:00", L"一") + Program(1, L"J", L"05:00", L"二") + Program(1, L"J", L"05:00", L"三"));
  ASSERT_TRUE(Parse(Page(Station(L"Ａ") + Station(L"Ｂ"), rows)));
  EXPECT_EQ(Field(1, mv::kStationNo), L"1");
  EXPECT_EQ(Field(2, mv::kStationNo), L"1");
  EXPECT_EQ(Field(2, mv::kColumnOrdinal), L"2");
  EXPECT_EQ(Field(3, mv::kStationNo), L"2");
}

TEST_F(MorvekParserTest, GenreCodes) {
  struct Case {
    const wchar_t* code;
    const wchar_t* genre;
  };
  // Upper-case codes are matched as they stand, and BJ counts as B. A lower-case j, an unknown
  // letter, a digit or an empty code give no genre, although the regular expression ignores case.
  const Case cases[] = {
      {L"J", L"ニュース"}, {L"K", L"生活"},    {L"F", L"音楽"}, {L"D", L"スポーツ"}, {L"G", L"バラエティ"},
      {L"M", L"自然"},     {L"H", L"教育"},    {L"E", L"演芸"}, {L"C", L"映画"},     {L"I", L"アニメ"},
      {L"B", L"ドラマ"},   {L"BJ", L"ドラマ"}, {L"", L""},      {L"1", L""},         {L"j", L""},
      {L"A", L""},         {L"Z9", L""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Parse(Page(Station(L"Ａ"), Row(Program(1, c.code, L"05:00", L"題"))))) << c.code;
    EXPECT_EQ(Field(1, mv::kGenre), c.genre) << c.code;
  }
  // A cell of the class "empty" without "&nbsp;" is a programme cell.
  ASSERT_TRUE(Parse(Page(Station(L"Ａ"), L"<TR><TD ROWSPAN =1 CLASS = empty><TT>05:00　空</TT></TD></TR>")));
  EXPECT_EQ(Field(1, mv::kStationNo), L"1");
  EXPECT_EQ(Field(1, mv::kGenre), L"");
}

TEST_F(MorvekParserTest, RunningOutOfRows) {
  // Record 2's time cell stands in a row written in lower case: the walk
  // does not see that row, and no later row holds a cell for it.
  const std::wstring rows =
      Row(Program(1, L"J", L"05:00", L"一")) + L"<tr>" + Program(1, L"J", L"05:05", L"二") + L"</tr>";
  // The parse fails, yet both records stay in the table; only the unplaced one lacks its station
  // and column.
  EXPECT_FALSE(Parse(Page(Station(L"Ａ"), rows)));
  ASSERT_EQ(Records(), 2);
  EXPECT_EQ(Field(1, mv::kStationNo), L"1");
  EXPECT_EQ(Field(2, mv::kStationNo), L"");
  EXPECT_EQ(Field(2, mv::kColumnOrdinal), L"");
  // A row without its end.
  EXPECT_FALSE(Parse(Page(Station(L"Ａ"), L"<TR>" + Program(1, L"J", L"05:00", L"一"))));
  // The new parse replaced the table, so its one record was never placed.
  EXPECT_EQ(Field(1, mv::kStationNo), L"");
}

TEST_F(MorvekParserTest, SurplusCellsAndLaterRowsAreNotPaired) {
  // The last record's row holds one more programme cell than there are time
  // cells (its text has no time); the row after it is never read.
  const std::wstring rows =
      Row(Program(1, L"J", L"05:00", L"一") + L"<TD ROWSPAN =1 CLASS = genreB><TT>時刻なし</TT></TD>") +
      Row(L"<TD ROWSPAN =1 CLASS = genreB><TT>&nbsp;</TT></TD>") + L"<TR>";
  ASSERT_TRUE(Parse(Page(Station(L"Ａ") + Station(L"Ｂ"), rows)));
  ASSERT_EQ(Records(), 1);
  EXPECT_EQ(parser_.table().Station(1).Programs, std::vector<int32_t>{1});
  EXPECT_TRUE(parser_.table().Station(2).Programs.empty());
  const std::wstring& text = parser_.page_text();
  // The walk stops one past the first row's "</TR>": its 0-based index plus five for the tag, plus
  // one for the 1-based position.
  EXPECT_EQ(parser_.scan_pos(), static_cast<int32_t>(text.find(L"</TR>", text.find(kList1)) + 6));
}

// No time cell gives no record and a true parse, and the walk never leaves the marker.
TEST_F(MorvekParserTest, NoTimeCellGivesTrueWithoutReadingRows) {
  ASSERT_TRUE(Parse(Page(Station(L"Ａ"), L"<TR><TD>x</TD></TR>")));
  EXPECT_EQ(Records(), 0);
  EXPECT_EQ(parser_.scan_pos(), static_cast<int32_t>(parser_.page_text().find(kList1)) + 1);
  EXPECT_EQ(parser_.Get_ProgramNum(), 0);
  EXPECT_TRUE(parser_.Get_ProgramLists().empty());
  EXPECT_EQ(parser_.Get_ProgramList(1), L"");
}

// --- list, title line and fields -----------------------------------------

class MorvekListTest : public MorvekParserTest {
 protected:
  // Station Ａ: 05:00 朝, 05:30 昼 (last). Station Ｂ: 05:00 音 (last).
  void SetUp() override {
    // A: 朝 spans six rows from 05:00; then 昼 spans six from row 7 at 05:30. B: 音 spans twelve
    // rows, so B is still covered in row 7 and 昼 lands in column A. 昼 has no genre code.
    const std::wstring rows = Row(Program(6, L"J", L"05:00", L"朝") + Program(12, L"F", L"05:00", L"音")) + Row(L"") +
                              Row(L"") + Row(L"") + Row(L"") + Row(L"") + Row(Program(6, L"", L"05:30", L"昼"));
    ASSERT_TRUE(Parse(Page(Station(L"Ａ局") + Station(L"Ｂ局"), rows)));
    ASSERT_EQ(Records(), 3);
  }
  // Setting the clock and calling Get_ProgramLists rebuilds the list for that moment on
  // 2026-12-15.
  std::vector<std::wstring> ListAt(int hour, int minute, int second) {
    clock_.Set({2026, 12, 15, hour, minute, second});
    return parser_.Get_ProgramLists();
  }
};

// The list itself is the programme table's (tests/common); these are the
// morvek parse's part in it.
TEST_F(MorvekListTest, ParsedProgrammesGiveTheirTitleLines) {
  EXPECT_EQ(parser_.Get_ProgramNum(), 3);
  // The contents texts are read through the list, so before any list they are empty even for a
  // valid record.
  for (int32_t idx : {0, 1, 3}) EXPECT_EQ(parser_.Get_ProgramText(idx), L"");  // no list built yet
  // Line form: title, start, "～" once started, the next start in its column as the end, station,
  // and genre in brackets if any. At 05:29:59 昼 has not begun; at 05:30 朝 has ended and is
  // dropped, and 昼 gains "～".
  const std::vector<std::wstring> expected = {L"朝 05:00～05:30 Ａ局 [ニュース]", L"音 05:00～ Ｂ局 [音楽]",
                                              L"昼 05:30 Ａ局"};
  EXPECT_EQ(ListAt(5, 29, 59), expected);
  EXPECT_EQ(ListAt(5, 30, 0), (std::vector<std::wstring>{L"音 05:00～ Ｂ局 [音楽]", L"昼 05:30～ Ａ局"}));
}

TEST_F(MorvekListTest, FieldsByNumber) {
  ListAt(5, 0, 0);
  EXPECT_EQ(parser_.Get_ProgramParam(1, mv::kStartDateTime), L"2026/12/15 05:00:00");
  EXPECT_EQ(parser_.Get_ProgramParam(1, mv::kStationNo), L"1");
  EXPECT_EQ(parser_.Get_ProgramParam(2, mv::kStationNo), L"2");
  // Any field number out of range, and records 0 and 4 of three, give an empty string.
  for (int16_t param_idx : {0, 9, 10, -1, 32767}) EXPECT_EQ(parser_.Get_ProgramParam(1, param_idx), L"");
  EXPECT_EQ(parser_.Get_ProgramParam(0, 1), L"");
  EXPECT_EQ(parser_.Get_ProgramParam(4, 1), L"");
}

TEST_F(MorvekListTest, TomorrowsProgrammesCarryTomorrowsDate) {
  // Category 2 dates the programmes on 12/16, so at 23:59 on 12/15 none has ended and both are
  // listed.
  ASSERT_TRUE(Parse(
      Page(Station(L"Ａ局"), Row(Program(1, L"J", L"05:00", L"朝")) + Row(Program(1, L"J", L"05:05", L"次"))), 2));
  EXPECT_EQ(ListAt(23, 59, 0).size(), 2u);
  EXPECT_EQ(parser_.Get_ProgramParam(1, mv::kStartDateTime), L"2026/12/16 05:00:00");
}

// After a new parse the count is right at once, but the list lines and fields read through the
// list stay empty until the list is built again.
TEST_F(MorvekListTest, ANewParseDropsTheLastList) {
  ListAt(5, 30, 0);
  ASSERT_TRUE(Parse(Page(Station(L"Ｃ局"), Row(Program(1, L"J", L"06:00", L"次")))));
  EXPECT_EQ(parser_.Get_ProgramNum(), 1);
  EXPECT_EQ(parser_.Get_ProgramList(1), L"");
  EXPECT_EQ(parser_.Get_ProgramParam(1, mv::kTitle), L"");
  EXPECT_EQ(ListAt(5, 30, 0), std::vector<std::wstring>{L"次 06:00 Ｃ局 [ニュース]"});
}

TEST_F(MorvekListTest, UnplacedRecordsKeepTheirTextsAndFailTheirTitleLine) {
  // Record 2 has no row left for the walk.
  EXPECT_FALSE(Parse(Page(Station(L"Ａ局"), Row(Program(1, L"J", L"05:00", L"一")) + L"<tr>" +
                                                Program(1, L"J", L"05:05", L"二") + L"</tr>")));
  const std::vector<std::wstring> expected = {L"一 05:00～ Ａ局 [ニュース]", L""};
  EXPECT_EQ(ListAt(12, 0, 0), expected);
  EXPECT_THROW(parser_.Get_ProgramList(2), qv::Error);
  EXPECT_EQ(parser_.Get_ProgramParam(2, mv::kTitle), L"二");
  EXPECT_EQ(parser_.Get_ProgramText(2), L"\r\n");
}

// --- contents text --------------------------------------------------------------

TEST_F(MorvekParserTest, ContentsText) {
  struct Case {
    const wchar_t* raw;
    const wchar_t* text;
  };
  // Each text starts with "\r\n" and adds a details section and then an attributes section, each
  // closed by "\r\n\r\n". "7・30" and "12・345" become colon times while "1・2" stays. "[出]" and
  // "[司]" become "[出演]" and "[司会]".
  const Case cases[] = {
      {L"題", L"\r\n"},
      {L"題[再]", L"\r\n[番組属性] &rr;再放送\r\n\r\n"},
      {L"題[新]▽朝7・30から▽1・2と12・345",
       L"\r\n[番組データ] &rr;朝7:30から。1・2と12:345\r\n\r\n[番組属性] &rr;新番組\r\n\r\n"},
      {L"題▽歌・50年代", L"\r\n[番組データ] &rr;歌・50年代\r\n\r\n"},  // no hour digit before the dot
      {L"題▽話[出]山田 [出]佐藤　[司]鈴木", L"\r\n[番組データ] &rr;話　[出演]山田,　&rr;佐藤　[司会]鈴木\r\n\r\n"},
      {L"題▽前[出]一[司]二[出]三", L"\r\n[番組データ] &rr;前　[出演]一　[司会]二　[出演]三\r\n\r\n"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Parse(Page(Station(L"Ａ"), Row(Program(1, L"J", L"05:00", c.raw))))) << c.raw;
    ASSERT_EQ(parser_.Get_ProgramLists().size(), 1u);
    EXPECT_EQ(parser_.Get_ProgramText(1), c.text) << c.raw;
    // Asked again, these texts come back unchanged.
    EXPECT_EQ(parser_.Get_ProgramText(1), c.text) << c.raw << " (again)";
  }
  // The stored details keep the middle dot; only the answer has the colon.
  EXPECT_EQ(Field(1, mv::kDetails), L"前　[出演]一　[司会]二　[出演]三");
}

TEST_F(MorvekParserTest, ContentsTextOfAMarkerBeforeAMarker) {
  // "[出][司]鈴木": only "[司]鈴木" is a credit; once it is gone, "[出]"
  // stands before the text that followed, a new credit that the next call
  // moves to the end.
  ASSERT_TRUE(Parse(Page(Station(L"Ａ"), Row(Program(1, L"J", L"05:00", L"題▽x[出][司]鈴木 話")))));
  ASSERT_EQ(parser_.Get_ProgramLists().size(), 1u);
  EXPECT_EQ(parser_.Get_ProgramText(1), L"\r\n[番組データ] &rr;x[出]話　[司会]鈴木\r\n\r\n");
  // The second call works on what the first left in the record, so this text changes from one call
  // to the next.
  EXPECT_EQ(parser_.Get_ProgramText(1), L"\r\n[番組データ] &rr;x[司会]鈴木　[出演]話\r\n\r\n");
}

}  // namespace
