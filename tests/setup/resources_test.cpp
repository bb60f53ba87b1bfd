// The setup program's resources as a user's system sees them: areaprep.exe
// loaded as a data file, its dialog template, combo-box data and icon read
// from the file itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "setup/resource.h"
#include "tests/setup/area_rows.h"
#include "tests/support/testsupport.h"

namespace qv {
namespace {

const WORD kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
const WORD kDlgInitType = 240;

std::wstring Decode(UINT code_page, const std::string& bytes) {
  std::wstring text(bytes.size(), L'\0');
  int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                              text.data(), static_cast<int>(text.size()));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// Reads the little-endian fields of a resource in order.
class Reader {
 public:
  Reader(const BYTE* data, DWORD size) : data_(data), size_(size) {}
  WORD Word() {
    const BYTE* p = Take(2);
    return static_cast<WORD>(p[0] | p[1] << 8);
  }
  DWORD Dword() {
    DWORD low = Word();
    return low | static_cast<DWORD>(Word()) << 16;
  }
  short Short() { return static_cast<short>(Word()); }
  // A zero-ended UTF-16 string.
  std::wstring String() {
    std::wstring s;
    for (WORD c = Word(); c != 0; c = Word()) s.push_back(static_cast<wchar_t>(c));
    return s;
  }
  // A name or an ordinal (0xFFFF then the number), as the template stores
  // a class, a menu or a text; an ordinal comes back as "#number".
  std::wstring NameOrOrdinal() {
    WORD first = Word();
    if (first == 0xFFFF) return L"#" + std::to_wstring(Word());
    std::wstring s;
    for (WORD c = first; c != 0; c = Word()) s.push_back(static_cast<wchar_t>(c));
    return s;
  }
  std::string Bytes(DWORD n) {
    const BYTE* p = Take(n);
    return std::string(reinterpret_cast<const char*>(p), n);
  }
  BYTE Byte() { return *Take(1); }
  void AlignDword() { at_ = (at_ + 3) & ~3u; }
  DWORD offset() const { return at_; }

 private:
  const BYTE* Take(DWORD n) {
    if (at_ + n > size_) throw std::runtime_error("resource ends early");
    const BYTE* p = data_ + at_;
    at_ += n;
    return p;
  }
  const BYTE* data_;
  DWORD size_;
  DWORD at_ = 0;
};

class SetupResources : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  void SetUp() override {
    std::wstring path = test::BuildPath(GetParam());
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "not built";
    module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  // The resource of exactly this type, name and language.
  Reader Resource(LPCWSTR type, WORD name, DWORD* size = nullptr) {
    HRSRC found = FindResourceExW(module_, type, MAKEINTRESOURCEW(name), kJapanese);
    if (!found) throw std::runtime_error("resource missing");
    DWORD n = SizeofResource(module_, found);
    if (size) *size = n;
    return Reader(static_cast<const BYTE*>(LockResource(LoadResource(module_, found))), n);
  }
  HMODULE module_ = nullptr;
};

struct ExpectedControl {
  int id;
  const wchar_t* window_class;  // "#" + the predefined class's atom
  const wchar_t* text;
  short x, y, cx, cy;
  DWORD style;
};

const DWORD kChild = WS_CHILD | WS_VISIBLE;
const ExpectedControl kControls[] = {
    {-1, L"#130", L"下のコンボボックスから視聴地域を選んで、ＯＫボタンを押してください。", 7, 6, 211, 8,
     kChild | SS_LEFT | WS_GROUP},
    {IDC_LABEL1, L"#130", L"１つ目の視聴地域", 7, 26, 58, 8, kChild | SS_LEFT | WS_GROUP},
    {IDC_AREA1, L"#133", L"", 66, 23, 104, 58, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {IDC_LABEL2, L"#130", L"２つ目の視聴地域", 7, 41, 58, 8, kChild | SS_LEFT | WS_GROUP},
    {IDC_AREA2, L"#133", L"", 66, 39, 104, 56, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {IDC_LABEL3, L"#130", L"３つ目の視聴地域", 7, 57, 58, 8, kChild | SS_LEFT | WS_GROUP},
    {IDC_AREA3, L"#133", L"", 66, 56, 104, 72, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {IDOK, L"#128", L"OK", 182, 54, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_DISABLED},
};

TEST_P(SetupResources, DialogTemplateIsTheSetupDialog) {
  Reader r = Resource(RT_DIALOG, IDD_REGIONSETUP_DIALOG);
  EXPECT_EQ(r.Word(), 1);  // extended template
  EXPECT_EQ(r.Word(), 0xFFFF);
  EXPECT_EQ(r.Dword(), 0u);  // help id
  EXPECT_EQ(r.Dword(), static_cast<DWORD>(WS_EX_APPWINDOW));
  EXPECT_EQ(r.Dword(),
            static_cast<DWORD>(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU));
  WORD count = r.Word();
  EXPECT_EQ(count, 8);
  EXPECT_EQ(r.Short(), 0);
  EXPECT_EQ(r.Short(), 0);
  EXPECT_EQ(r.Short(), 239);
  EXPECT_EQ(r.Short(), 75);
  EXPECT_EQ(r.NameOrOrdinal(), L"");  // no menu
  EXPECT_EQ(r.NameOrOrdinal(), L"");  // the standard dialog class
  EXPECT_EQ(r.String(), L"ラジオ番組表の初期設定");
  EXPECT_EQ(r.Word(), 9);  // points
  EXPECT_EQ(r.Word(), 0);  // weight: normal
  EXPECT_EQ(r.Byte(), 0);  // not italic
  EXPECT_EQ(r.Byte(), 1);  // DEFAULT_CHARSET
  EXPECT_EQ(r.String(), L"ＭＳ Ｐゴシック");

  ASSERT_EQ(count, std::size(kControls));
  for (const ExpectedControl& c : kControls) {
    SCOPED_TRACE(c.id);
    r.AlignDword();
    EXPECT_EQ(r.Dword(), 0u);  // help id
    EXPECT_EQ(r.Dword(), 0u);  // extended style
    EXPECT_EQ(r.Dword(), c.style);
    EXPECT_EQ(r.Short(), c.x);
    EXPECT_EQ(r.Short(), c.y);
    EXPECT_EQ(r.Short(), c.cx);
    EXPECT_EQ(r.Short(), c.cy);
    EXPECT_EQ(static_cast<int>(r.Dword()), c.id);
    EXPECT_EQ(r.NameOrOrdinal(), c.window_class);
    EXPECT_EQ(r.NameOrOrdinal(), c.text);
    EXPECT_EQ(r.Word(), 0);  // no creation data
  }
}

TEST_P(SetupResources, ComboBoxDataListsEveryAreaInEachSlot) {
  DWORD size = 0;
  Reader r = Resource(MAKEINTRESOURCEW(kDlgInitType), IDD_REGIONSETUP_DIALOG, &size);
  EXPECT_EQ(size, 1918u);

  std::vector<std::wstring> areas = test::AreaNames();
  ASSERT_EQ(areas.size(), 47u);
  EXPECT_EQ(areas.front(), L"北海道");
  EXPECT_EQ(areas[7], L"東京");
  EXPECT_EQ(areas.back(), L"沖縄");

  struct Box {
    int id;
    const wchar_t* no_area;
  };
  const Box boxes[] = {{IDC_AREA1, L"視聴地域を選んでください"}, {IDC_AREA2, L"なし"}, {IDC_AREA3, L"なし"}};
  int records = 0;
  for (const Box& box : boxes) {
    for (size_t item = 0; item <= areas.size(); ++item) {
      SCOPED_TRACE(testing::Message() << "box " << box.id << " item " << item);
      EXPECT_EQ(r.Word(), box.id);
      EXPECT_EQ(r.Word(), 0x0403);
      DWORD length = r.Dword();
      std::string data = r.Bytes(length);
      ASSERT_FALSE(data.empty());
      EXPECT_EQ(data.back(), '\0');
      data.pop_back();
      EXPECT_EQ(Decode(932, data), item == 0 ? box.no_area : areas[item - 1]);
      ++records;
    }
  }
  EXPECT_EQ(records, 144);
  EXPECT_EQ(r.Word(), 0);  // end of the data
  EXPECT_EQ(r.offset(), size);
}

TEST_P(SetupResources, IconIsOne32By32ImageIn256Colours) {
  Reader group = Resource(RT_GROUP_ICON, IDR_MAINFRAME);
  EXPECT_EQ(group.Word(), 0);
  EXPECT_EQ(group.Word(), 1);  // icon
  ASSERT_EQ(group.Word(), 1);  // one image
  EXPECT_EQ(group.Byte(), 32);
  EXPECT_EQ(group.Byte(), 32);
  EXPECT_EQ(group.Byte(), 0);  // 0: 256 colours or more
  EXPECT_EQ(group.Byte(), 0);
  EXPECT_EQ(group.Word(), 1);  // planes
  EXPECT_EQ(group.Word(), 8);  // bits per pixel
  DWORD bytes = group.Dword();
  WORD image_id = group.Word();

  DWORD size = 0;
  Reader image = Resource(RT_ICON, image_id, &size);
  EXPECT_EQ(size, bytes);
  EXPECT_EQ(image.Dword(), 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(image.Dword(), 32u);
  EXPECT_EQ(image.Dword(), 64u);  // image and mask
  EXPECT_EQ(image.Word(), 1);
  EXPECT_EQ(image.Word(), 8);
  // Header, 256 palette entries, 32 x 32 colour indexes and the 1-bit mask.
  EXPECT_EQ(size, 40u + 256 * 4 + 32 * 32 + 32 * 4);
}

// The test build and, where it was built beside it, the 32-bit deliverable.
INSTANTIATE_TEST_SUITE_P(Builds, SetupResources,
                         ::testing::Values(L"bin\\areaprep.exe", L"..\\i686\\bin\\areaprep.exe"),
                         [](const auto& info) { return info.index == 0 ? "TestBuild" : "Deliverable"; });

}  // namespace
}  // namespace qv
