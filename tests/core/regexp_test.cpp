// The system RegExp component, through the wrapper, on every pattern feature
// the parsers rely on, with Unicode text. The object is set up as the module
// sets up its shared one: Global and IgnoreCase on, multi-line off. No
// pattern here can match empty text (the component never returns from a
// global search with such a pattern).
#include "core/regexp.h"

#include "core/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// com_ is declared before re_, so COM is initialised before the wrapper is built and, destruction
// running in reverse, the wrapper is gone before COM is uninitialised. SetUp turns on only Global
// and IgnoreCase; multi-line is not touched.
class RegExpTest : public ::testing::Test {
 protected:
  qv::ScopedCoInit com_;
  qv::CRegExp re_;
  void SetUp() override {
    re_.SetGlobal(true);
    re_.SetIgnoreCase(true);
  }
  // Sets the pattern, runs Execute once and keeps only each match's whole value, in collection
  // order; groups are not looked at.
  std::vector<std::wstring> Values(const std::wstring& pattern, const std::wstring& text) {
    re_.SetPattern(pattern);
    qv::RegMatches m = re_.Execute(text);
    std::vector<std::wstring> values;
    for (int32_t i = 0; i < m.size(); ++i) values.push_back(m[i].value);
    return values;
  }
};

// Each character at or above 0x80 becomes '?', so a pattern holding Japanese text can still go
// into a narrow failure message, its ASCII parts readable.
std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return s;
}

struct MatchCase {
  // feature also becomes the test's name, so it must stay unique after the renaming below.
  const char* feature;
  const wchar_t* pattern;
  const wchar_t* text;
  std::vector<std::wstring> matches;  // every match's value, in text order
};

// Expectations follow from IgnoreCase being on: an ASCII range such as [a-z] also takes upper-case
// letters, while full-width letters do not fold, so "Tag ＡＢＣ" gives only "Tag". An empty list
// means no match at all; matches never overlap, so [0-9]{2} over 12345 gives 12 and 34 and leaves
// 5.
const MatchCase kMatchCases[] = {
    // Literal Unicode text.
    {"full-width letters", L"ＮＨＫ", L"ＮＨＫラジオ第１", {L"ＮＨＫ"}},
    {"kana and kanji", L"今日の番組表", L"明日の番組表と今日の番組表", {L"今日の番組表"}},
    {"ideographic space", L"朝　夕", L"朝 夕、朝　夕", {L"朝　夕"}},
    {"triangle and middle dot", L"▽[^▽]+・", L"番組▽天気・交通", {L"▽天気・"}},
    // Escapes.
    {"line breaks and tab", L"a\\r\\n\\tb", L"xa\r\n\tb", {L"a\r\n\tb"}},
    {"escaped brackets", L"\\[[^\\]]+\\]", L"【解説】[再]と[字]", {L"[再]", L"[字]"}},
    // Classes.
    {"digit range", L"[0-9]+", L"5時30分", {L"5", L"30"}},
    {"lower-case range takes upper case too", L"[a-z]+", L"Tag ＡＢＣ", {L"Tag"}},
    {"upper-case letters and digits", L"[A-Z0-9]+", L"ab12-CD", {L"ab12", L"CD"}},
    {"hex digits", L"#[0-9a-f]{6}", L"#FFcc00 #12345g", {L"#FFcc00"}},
    {"set of two", L"[ge]+", L"genre EG", {L"ge", L"e", L"EG"}},
    {"blank or ideographic space", L"[ 　]+", L"a 　b", {L" 　"}},
    {"negated class", L"<[^>]+>", L"<td class=x>東京</td>", {L"<td class=x>", L"</td>"}},
    {"negated lt", L">[^<]+<", L"<b>ラジオ</b>", {L">ラジオ<"}},
    {"negated slash and colon", L"//[^/:]+", L"http://tv.example:80/a", {L"//tv.example"}},
    {"negated hash", L"[^#]+#", L"page.html#top", {L"page.html#"}},
    {"negated set with blank and quote", L"href=[^> ']+", L"<a href=x.html target=y>", {L"href=x.html"}},
    {"unescaped bracket in a negated class", L"\\[[^[\\]]+\\]", L"[[再]]", {L"[再]"}},
    // Any character and repetition.
    {"dot", L"番.表", L"番組表 番\t表", {L"番組表", L"番\t表"}},
    {"greedy star", L"<b>.*</b>", L"<b>x</b><b>y</b>", {L"<b>x</b><b>y</b>"}},
    {"plus", L"ア+", L"アアイア", {L"アア", L"ア"}},
    {"question mark", L"colou?r", L"color colour", {L"color", L"colour"}},
    {"exactly two", L"[0-9]{2}", L"12345", {L"12", L"34"}},
    {"zero or one", L"5{0,1}時", L"5時 時", {L"5時", L"時"}},
    {"one or two", L"[0-9]{1,2}・[0-9]{2}", L"5・30 19・00", {L"5・30", L"19・00"}},
    {"one to four", L"x[0-9]{1,4}", L"x12345", {L"x1234"}},
    {"zero to two", L"a[0-9]{0,2}", L"a a1 a123", {L"a", L"a1", L"a12"}},
    {"zero or more, counted", L"b[0-9]{0,}", L"b b42", {L"b", L"b42"}},
    {"two or more", L"ー{2,}", L"ーーー ー", {L"ーーー"}},
    {"repetition on a group", L"(ab){2}", L"ababab", {L"abab"}},
    {"repetition on a class", L"[あい]{2}", L"あいう", {L"あい"}},
    // Groups, alternation and anchors.
    {"alternation in a group", L"今日の(AM|FM)", L"今日のAM 今日のFM 今日のTV", {L"今日のAM", L"今日のFM"}},
    {"start anchor", L"^<tr>", L"<tr><tr>", {L"<tr>"}},
    {"start anchor is the text's start only", L"^b", L"a\r\nb", {}},
    {"end anchor", L"</table>$", L"</table></table>", {L"</table>"}},
    {"end anchor is the text's end only", L"a$", L"a\r\nb", {}},
    // Case folding is for ASCII letters only.
    {"ASCII tag names fold", L"<TD ROWSPAN=", L"<td rowspan=3>", {L"<td rowspan="}},
    {"full-width letters do not fold", L"ａｂ", L"ＡＢ", {}},
};

// Each case runs in a fresh fixture, with its own COM scope and RegExp object.
class RegExpMatchTest : public RegExpTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(RegExpMatchTest, ExecuteFindsEveryMatchInOrder) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(Values(c.pattern, c.text), c.matches) << c.feature;
}

INSTANTIATE_TEST_SUITE_P(Features, RegExpMatchTest, ::testing::ValuesIn(kMatchCases),
                         [](const ::testing::TestParamInfo<MatchCase>& info) {
                           // gtest accepts only letters, digits and underscores in a name: every
                           // other byte becomes '_', so "zero or more, counted" becomes
                           // zero_or_more__counted.
                           std::string name;
                           for (const char* p = info.param.feature; *p; ++p)
                             name.push_back(isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                           return name;
                         });

TEST_F(RegExpTest, ExecuteGivesMatchesWithGroups) {
  // The upper-case TD and ROWSPAN match through IgnoreCase; the quotes are optional, so both 3 and
  // "12" match, and sub_matches hold the groups in their order.
  re_.SetPattern(L"<td rowspan=\"?([0-9]+)\"?>([^<]*)</td>");
  qv::RegMatches m = re_.Execute(L"x<TD ROWSPAN=3>朝のニュース</td><td rowspan=\"12\">▽天気</TD>");
  ASSERT_EQ(m.size(), 2);
  qv::RegMatch first = m[0];
  EXPECT_EQ(first.value, L"<TD ROWSPAN=3>朝のニュース</td>");
  EXPECT_EQ(first.sub_matches, (std::vector<std::wstring>{L"3", L"朝のニュース"}));
  EXPECT_EQ(m[1].sub_matches[1], L"▽天気");
  // An index equal to the count is past the end: the wrapper throws instead of answering an empty
  // match.
  EXPECT_THROW(m[2], qv::Error);
}

TEST_F(RegExpTest, NestedGroupsCountInOrderOfTheirOpening) {
  // Groups are numbered by their opening parenthesis: 1 the whole start time, 2 and 3 its hour and
  // minute, 4 the optional ～ part, 5 its time, 6 and 7 its hour and minute.
  re_.SetPattern(L"(([0-9]{1,2}):([0-9]{2}))(～(([0-9]{1,2}):([0-9]{2})))?");
  qv::RegMatches m = re_.Execute(L"5:30～6:00 と 23:10");
  ASSERT_EQ(m.size(), 2);
  EXPECT_EQ(m[0].sub_matches, (std::vector<std::wstring>{L"5:30", L"5", L"30", L"～6:00", L"6:00", L"6", L"00"}));
  // A group that took no part reads as empty text; Count is still the
  // pattern's number of groups.
  EXPECT_EQ(m[1].sub_matches, (std::vector<std::wstring>{L"23:10", L"23", L"10", L"", L"", L"", L""}));
}

TEST_F(RegExpTest, CollectionStaysFixedWhileTheObjectIsReused) {
  re_.SetPattern(L"[0-9]+");
  // m is taken before the object gets another pattern and runs other searches; its three values
  // must not change with them.
  qv::RegMatches m = re_.Execute(L"1 22 333");
  re_.SetPattern(L"[a-z]+");
  EXPECT_EQ(re_.Execute(L"abc").size(), 1);
  EXPECT_TRUE(re_.Test(L"x"));
  ASSERT_EQ(m.size(), 3);
  EXPECT_EQ(m[0].value, L"1");
  EXPECT_EQ(m[2].value, L"333");
}

struct ReplaceCase {
  const wchar_t* pattern;
  const wchar_t* text;
  const wchar_t* replacement;
  const wchar_t* result;
};

// $n in a replacement inserts group n; a group that took no part, like (x)? on 5・30, inserts empty
// text, and an empty replacement deletes each match, so VALIGN="top" goes and "<td >" is left.
const ReplaceCase kReplaceCases[] = {
    {L"<img[^>]*>", L"a<IMG src=x>b<img>c", L"", L"abc"},
    {L"\\r\\n|\\t", L"a\r\nb\tc", L"", L"abc"},
    {L"<a [^>]*>([^<]*)</a>", L"<a href=x>東京</a>・<a href=y>大阪</a>", L"$1", L"東京・大阪"},
    {L"(【)([^】]+)(】)", L"【出演】", L"$2", L"出演"},
    {L"(a)(b)(c)", L"abc", L"$3", L"c"},
    {L"(a)(b)(c)(d)(e)", L"abcde", L"$4$5", L"de"},
    {L"([0-9]{1,2})・([0-9]{2})", L"5・30から19・00まで", L"$1:$2", L"5:30から19:00まで"},
    {L"([0-9]{1,2})・([0-9]{2})(x)?", L"5・30", L"$1:$2$3", L"5:30"},
    {L"valign=\"?[a-z]+\"?", L"<td VALIGN=\"top\">", L"", L"<td >"},
};

TEST_F(RegExpTest, ReplaceEveryMatchWithGroups) {
  for (const auto& c : kReplaceCases) {
    re_.SetPattern(c.pattern);
    EXPECT_EQ(re_.Replace(c.text, c.replacement), c.result) << Narrow(c.pattern);
  }
}

TEST_F(RegExpTest, WithoutGlobalOnlyTheFirstMatchIsReplaced) {
  // A separate object whose Global is never set: it searches once, so Replace changes only the
  // first number and Execute finds one match.
  qv::CRegExp first_only;
  first_only.SetIgnoreCase(true);
  first_only.SetPattern(L"[0-9]+");
  EXPECT_EQ(first_only.Replace(L"1 22 333", L"#"), L"# 22 333");
  EXPECT_EQ(first_only.Execute(L"1 22 333").size(), 1);
}

TEST_F(RegExpTest, TestAndNoMatch) {
  re_.SetPattern(L"^[a-z]+$");
  // The anchored ASCII class matches "ABC" only through IgnoreCase; full-width letters and digits
  // stay outside [a-z] and give no match.
  EXPECT_TRUE(re_.Test(L"ABC"));
  EXPECT_FALSE(re_.Test(L"ＡＢＣ"));
  EXPECT_TRUE(re_.Execute(L"１２３").empty());
}

// The component refuses a pattern it cannot compile on its first use: every
// use fails with an error; none answers as if nothing had matched.
TEST_F(RegExpTest, APatternThatDoesNotCompileFails) {
  // The unclosed group cannot compile; both Test and the later Replace must throw.
  re_.SetPattern(L"(<td>");
  EXPECT_THROW(re_.Test(L"<td>"), qv::Error);
  EXPECT_THROW(re_.Replace(L"<td>", L""), qv::Error);
}

// The wrapper calls the component through interfaces it declares itself
// (core/vbregexp.h); the component's type library must give every member it
// declares the same vtable slot.
TEST(RegExpInterfacesTest, DeclaredSlotsAreTheTypeLibrarys) {
  qv::ScopedCoInit com;
  CLSID clsid;
  // The type library is reached from a live object: ProgID to class id, an instance's IDispatch,
  // its type info, then the library that contains it.
  ASSERT_EQ(CLSIDFromProgID(L"VBScript.RegExp", &clsid), S_OK);
  qv::ComPtr<IDispatch> object;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.ReceiveVoid()), S_OK);
  qv::ComPtr<ITypeInfo> info;
  ASSERT_EQ(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Receive()), S_OK);
  qv::ComPtr<ITypeLib> library;
  UINT index = 0;
  ASSERT_EQ(info->GetContainingTypeLib(library.Receive(), &index), S_OK);

  struct Member {
    const wchar_t* name;
    INVOKEKIND kind;
  };
  // Each listed interface with its members in slot order; a property's get and put are two members
  // of one name, told apart by their invocation kind.
  const struct {
    const char* interface_name;
    IID iid;
    std::vector<Member> members;  // in the order of their slots after IDispatch's seven
  } interfaces[] = {
      {"IRegExp2",
       qv::vbregexp::kIidRegExp2,
       {{L"Pattern", INVOKE_PROPERTYGET},
        {L"Pattern", INVOKE_PROPERTYPUT},
        {L"IgnoreCase", INVOKE_PROPERTYGET},
        {L"IgnoreCase", INVOKE_PROPERTYPUT},
        {L"Global", INVOKE_PROPERTYGET},
        {L"Global", INVOKE_PROPERTYPUT},
        {L"Multiline", INVOKE_PROPERTYGET},
        {L"Multiline", INVOKE_PROPERTYPUT},
        {L"Execute", INVOKE_FUNC},
        {L"Test", INVOKE_FUNC},
        {L"Replace", INVOKE_FUNC}}},
      {"IMatch2",
       qv::vbregexp::kIidMatch2,
       {{L"Value", INVOKE_PROPERTYGET},
        {L"FirstIndex", INVOKE_PROPERTYGET},
        {L"Length", INVOKE_PROPERTYGET},
        {L"SubMatches", INVOKE_PROPERTYGET}}},
      {"IMatchCollection2",
       qv::vbregexp::kIidMatchCollection2,
       {{L"Item", INVOKE_PROPERTYGET}, {L"Count", INVOKE_PROPERTYGET}, {L"_NewEnum", INVOKE_PROPERTYGET}}},
      {"ISubMatches",
       qv::vbregexp::kIidSubMatches,
       {{L"Item", INVOKE_PROPERTYGET}, {L"Count", INVOKE_PROPERTYGET}, {L"_NewEnum", INVOKE_PROPERTYGET}}},
  };
  for (const auto& i : interfaces) {
    SCOPED_TRACE(i.interface_name);
    qv::ComPtr<ITypeInfo> type;
    ASSERT_EQ(library->GetTypeInfoOfGuid(i.iid, type.Receive()), S_OK);
    // A dual interface's dispatch description leads to its vtable one.
    HREFTYPE vtable_ref = 0;
    qv::ComPtr<ITypeInfo> vtable;
    // -1 asks a dual interface's dispatch description for the interface it pairs with, whose
    // functions carry vtable offsets.
    ASSERT_EQ(type->GetRefTypeOfImplType(-1, &vtable_ref), S_OK);
    ASSERT_EQ(type->GetRefTypeInfo(vtable_ref, vtable.Receive()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(vtable->GetTypeAttr(&attr), S_OK);
    const WORD functions = attr->cFuncs;
    vtable->ReleaseTypeAttr(attr);
    // The counts must agree, so a member the type library adds or lacks is caught, not only one in
    // a wrong slot.
    ASSERT_EQ(functions, i.members.size());
    for (WORD f = 0; f < functions; ++f) {
      FUNCDESC* desc = nullptr;
      ASSERT_EQ(vtable->GetFuncDesc(f, &desc), S_OK);
      qv::Bstr name;
      UINT names = 0;
      // Only the first name is read, the member's own; its parameter names are not needed.
      vtable->GetNames(desc->memid, name.Receive(), 1, &names);
      // oVft is a byte offset into the vtable: dividing by the pointer size gives the slot, and
      // the seven of IUnknown and IDispatch come first, so an offset of 56 with 8-byte pointers
      // gives 56 / 8 - 7 = 0, the first listed member.
      const size_t slot = static_cast<size_t>(desc->oVft) / sizeof(void*) - 7;
      // A slot below seven wraps the unsigned subtraction to a huge number, so this assertion also
      // stops an index past the list.
      ASSERT_LT(slot, i.members.size()) << Narrow(name.str());
      EXPECT_EQ(name.str(), i.members[slot].name) << slot;
      EXPECT_EQ(desc->invkind, i.members[slot].kind) << Narrow(name.str());
      vtable->ReleaseFuncDesc(desc);
    }
  }
}

}  // namespace
