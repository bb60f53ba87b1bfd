// areaprep.exe run as a user runs it: in a folder of module files, its dialog
// found by its caption on the screen and driven through its controls, and
// what it leaves in the folder and the registry looked at afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/ole.h"
#include "core/unique_handle.h"
#include "setup/resource.h"
#include "tests/setup/area_rows.h"
#include "tests/support/testsupport.h"

namespace qv {
namespace {

const wchar_t kCaption[] = L"ラジオ番組表の初期設定";
const DWORD kWindowWaitMs = 20000;
const DWORD kExitWaitMs = 20000;
// regsvr32 runs on after the setup program has ended.
const DWORD kRegistrationWaitMs = 20000;

// The module class names of each slot, morvek first.
const wchar_t* const kSlotModules[3][2] = {
    {L"qv_morvek_radio", L"qv_quilby_radio"},
    {L"qv_morvek_radio2", L"qv_quilby_radio2"},
    {L"qv_morvek_radio3", L"qv_quilby_radio3"},
};
const int kComboIds[3] = {IDC_AREA1, IDC_AREA2, IDC_AREA3};

std::string Ansi(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
  return bytes;
}

// ---------------------------------------------------------------------------
// The folder

// Every entry of a folder: a file's bytes, or "<folder>" for a folder.
using Folder = std::map<std::wstring, std::string>;
const char kSubfolder[] = "<folder>";

Folder Snapshot(const std::wstring& dir) {
  Folder folder;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return folder;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    folder[name] =
        (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? kSubfolder : test::ReadFileBytes(dir + L"\\" + name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return folder;
}

std::string Printable(const Folder& folder) {
  std::string out;
  for (const auto& [name, bytes] : folder) {
    out += Ansi(name) + " (" + std::to_string(bytes.size()) + " bytes)\n";
  }
  return out;
}

bool HaveModuleDlls() {
#ifdef QV_SETUP_WITH_MODULES
  return true;
#else
  return false;
#endif
}

// A folder as the setup program expects it: the six module files (the real
// DLLs where the build has them), files of the same names ending in ".dll_",
// and option files that an earlier run left.
class ModuleFolder {
 public:
  ModuleFolder() {
    for (const auto& slot : kSlotModules) {
      for (const wchar_t* module : slot) {
        std::wstring dll = std::wstring(module) + L".dll";
        if (HaveModuleDlls()) {
          EXPECT_TRUE(CopyFileW(test::BuildPath(L"bin\\" + dll).c_str(), dir_.File(dll).c_str(), FALSE));
        } else {
          test::WriteFileBytes(dir_.File(dll), "module file");
        }
        test::WriteFileBytes(dir_.File(dll + L"_"), "module file with underscore");
      }
    }
    // An earlier run's longer option file of two lines, and option files of
    // slot 2 that an empty slot 2 must leave alone.
    test::WriteFileBytes(dir_.File(L"option_morvek_radio.ini"), Ansi(L";025;大阪\r\n;026;京都\r\n"));
    test::WriteFileBytes(dir_.File(L"option_morvek_radio2.ini"), Ansi(L";025;大阪"));
    test::WriteFileBytes(dir_.File(L"option_quilby_radio2.ini"), Ansi(L";osaka;大阪"));
  }
  const std::wstring& path() const { return dir_.path(); }
  std::wstring File(const std::wstring& name) const { return dir_.File(name); }

 private:
  test::TempDir dir_;
};

// ---------------------------------------------------------------------------
// The program and its windows

struct WindowSearch {
  DWORD pid;
  const wchar_t* caption;
  HWND found;
};

BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t window_class[16] = {};
  wchar_t text[256] = {};
  if (pid != search->pid || !IsWindowVisible(hwnd)) return TRUE;
  GetClassNameW(hwnd, window_class, 16);
  GetWindowTextW(hwnd, text, 256);
  if (std::wstring(window_class) != L"#32770" || search->caption != std::wstring(text)) return TRUE;
  search->found = hwnd;
  return FALSE;
}

std::wstring WindowText(HWND hwnd) {
  wchar_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  return text;
}

class SetupProgram {
 public:
  explicit SetupProgram(const std::wstring& folder) {
    std::wstring exe = test::BuildPath(L"bin\\areaprep.exe");
    std::wstring command_line = L"areaprep.exe";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si,
                        &pi)) {
      ADD_FAILURE() << "cannot start areaprep.exe: " << GetLastError();
      return;
    }
    process_.reset(pi.hProcess);
    thread_.reset(pi.hThread);
    pid_ = pi.dwProcessId;
  }
  ~SetupProgram() {
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) TerminateProcess(process_.get(), 99);
  }
  SetupProgram(const SetupProgram&) = delete;
  SetupProgram& operator=(const SetupProgram&) = delete;

  // The program's visible dialog window with this caption, or null when none
  // shows up in time.
  HWND WaitForDialog(const wchar_t* caption = kCaption) const {
    for (DWORD waited = 0; waited < kWindowWaitMs; waited += 50) {
      WindowSearch search{pid_, caption, nullptr};
      EnumWindows(&MatchDialog, reinterpret_cast<LPARAM>(&search));
      if (search.found) return search.found;
      if (WaitForSingleObject(process_.get(), 50) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
  }

  // The exit status, or -1 while the program still runs after the wait.
  long WaitForExit(DWORD wait_ms = kExitWaitMs) const {
    if (WaitForSingleObject(process_.get(), wait_ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return static_cast<long>(code);
  }

 private:
  qv::KernelHandle process_, thread_;
  DWORD pid_ = 0;
};

std::vector<std::wstring> ComboItems(HWND combo) {
  std::vector<std::wstring> items;
  LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    std::wstring text(static_cast<size_t>(length < 0 ? 0 : length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcslen(text.c_str()));
    items.push_back(text);
  }
  return items;
}

LRESULT Selection(HWND dialog, int slot) {
  return SendMessageW(GetDlgItem(dialog, kComboIds[slot]), CB_GETCURSEL, 0, 0);
}

// Chooses an item with the keyboard, as a user would in a closed drop-down
// list: Home, then Down as often as needed; the combo box itself tells the
// dialog of each change.
void Choose(HWND dialog, int slot, int item) {
  HWND combo = GetDlgItem(dialog, kComboIds[slot]);
  SendMessageW(combo, WM_KEYDOWN, VK_HOME, 0);
  SendMessageW(combo, WM_KEYUP, VK_HOME, 0);
  for (int i = 0; i < item; ++i) {
    SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(combo, WM_KEYUP, VK_DOWN, 0);
  }
  ASSERT_EQ(Selection(dialog, slot), item);
}

bool OkEnabled(HWND dialog) { return IsWindowEnabled(GetDlgItem(dialog, IDOK)); }

// A key pressed while a control has the focus goes through the dialog's
// message loop.
void PressKey(HWND control, WPARAM key) {
  PostMessageW(control, WM_KEYDOWN, key, 1);
  PostMessageW(control, WM_KEYUP, key, 0xC0000001);
}

void ClickOk(HWND dialog) { PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); }

// ---------------------------------------------------------------------------
// Registration

std::wstring RegisteredServer(const std::wstring& class_name) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID((L"Tellspire." + class_name).c_str(), &clsid))) return L"";
  wchar_t clsid_text[64];
  StringFromGUID2(clsid, clsid_text, 64);
  wchar_t path[MAX_PATH * 2] = {};
  DWORD size = sizeof path;
  std::wstring key = std::wstring(L"CLSID\\") + clsid_text + L"\\InprocServer32";
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path, &size) != ERROR_SUCCESS)
    return L"";
  return path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// Runs regsvr32 on one module file of the folder and waits for it.
void Regsvr32(const std::wstring& arguments) {
  wchar_t system_dir[MAX_PATH];
  GetSystemDirectoryW(system_dir, MAX_PATH);
  std::wstring command_line = std::wstring(L"\"") + system_dir + L"\\regsvr32.exe\" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
  qv::KernelHandle process(pi.hProcess), thread(pi.hThread);
  WaitForSingleObject(process.get(), 30000);
}

// The module of `class_name` in `folder` is registered and its ProgID
// creates objects; the registration is taken back afterwards, before the
// folder goes.
void ExpectRegisteredFrom(const ModuleFolder& folder, const std::wstring& class_name) {
  SCOPED_TRACE(Ansi(class_name));
  std::wstring dll = folder.File(class_name + L".dll");
  std::wstring server;
  for (DWORD waited = 0; waited < kRegistrationWaitMs && !SamePath(server, dll); waited += 100) {
    Sleep(100);
    server = RegisteredServer(class_name);
  }
  EXPECT_TRUE(SamePath(server, dll)) << Ansi(server);
  {
    ScopedCoInit com;
    CLSID clsid;
    ASSERT_HRESULT_SUCCEEDED(CLSIDFromProgID((L"Tellspire." + class_name).c_str(), &clsid));
    ComPtr<IDispatch> object;
    EXPECT_HRESULT_SUCCEEDED(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.ReceiveVoid()));
    EXPECT_TRUE(object);
  }
  Regsvr32(L"/u /s \"" + dll + L"\"");
}

void ExpectNotRegisteredFrom(const ModuleFolder& folder, const std::wstring& class_name) {
  EXPECT_FALSE(SamePath(RegisteredServer(class_name), folder.File(class_name + L".dll"))) << Ansi(class_name);
}

// ---------------------------------------------------------------------------
// The dialog's picture

struct DcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;

// 24-bit rows, each padded to four bytes, bottom row first, as a BMP file
// has them.
struct Picture {
  int width = 0;
  int height = 0;
  std::string rows;
  size_t Stride() const { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }
};

// A copy of the window's own pixels, caption and frame included, taken from
// its window DC rather than from the screen: the desktop and windows beside
// it cannot come in. (Wine's PrintWindow draws only the client area's
// background.)
Picture PictureOf(HWND window) {
  Picture picture;
  RECT rect;
  if (!GetWindowRect(window, &rect)) return picture;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = rect.right - rect.left;
  info.bmiHeader.biHeight = rect.bottom - rect.top;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  UniqueDc memory(CreateCompatibleDC(nullptr));
  UniqueBitmap bitmap(CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!memory || !bitmap) return picture;
  HGDIOBJ old = SelectObject(memory.get(), bitmap.get());
  HDC own = GetWindowDC(window);
  const bool copied =
      own && BitBlt(memory.get(), 0, 0, info.bmiHeader.biWidth, info.bmiHeader.biHeight, own, 0, 0, SRCCOPY);
  if (own) ReleaseDC(window, own);
  GdiFlush();
  SelectObject(memory.get(), old);
  if (!copied) return picture;
  picture.width = info.bmiHeader.biWidth;
  picture.height = info.bmiHeader.biHeight;
  picture.rows.assign(static_cast<const char*>(bits), picture.Stride() * static_cast<size_t>(picture.height));
  return picture;
}

// The other visible windows that overlap `window`, by class and caption. A
// part of the window that one covers has no pixels of its own to copy, and
// Wine's Z order does not say which of two windows the X server shows on
// top, so any overlap counts.
struct CoverSearch {
  HWND window;
  RECT rect;
  std::vector<std::string> covers;
};

BOOL CALLBACK FindCover(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<CoverSearch*>(param);
  RECT rect, overlap;
  if (hwnd != search->window && IsWindowVisible(hwnd) && GetWindowRect(hwnd, &rect) &&
      IntersectRect(&overlap, &rect, &search->rect)) {
    wchar_t window_class[64] = {};
    GetClassNameW(hwnd, window_class, 64);
    search->covers.push_back(Ansi(window_class) + " \"" + Ansi(WindowText(hwnd)) + "\"");
  }
  return TRUE;
}

std::vector<std::string> WindowsOver(HWND window) {
  CoverSearch search{window, {}, {}};
  GetWindowRect(window, &search.rect);
  EnumWindows(&FindCover, reinterpret_cast<LPARAM>(&search));
  return search.covers;
}

// How many pixels have each colour (0xRRGGBB).
std::map<uint32_t, int> ColourCounts(const Picture& picture) {
  std::map<uint32_t, int> counts;
  for (int y = 0; y < picture.height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(picture.rows.data()) + picture.Stride() * y;
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char* p = row + 3 * x;
      ++counts[static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0]];
    }
  }
  return counts;
}

std::string BmpFile(const Picture& picture) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = picture.width;
  header.biHeight = picture.height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biSizeImage = static_cast<DWORD>(picture.rows.size());
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + header.biSizeImage;
  std::string bmp(reinterpret_cast<const char*>(&file), sizeof file);
  bmp.append(reinterpret_cast<const char*>(&header), sizeof header);
  return bmp + picture.rows;
}

// ---------------------------------------------------------------------------
// The tests

TEST(SetupDialog, OpensWithNoAreaChosenAndOkDisabled) {
  ModuleFolder folder;
  SetupProgram program(folder.path());
  HWND dialog = program.WaitForDialog();
  ASSERT_NE(dialog, nullptr);

  std::vector<std::wstring> areas = test::AreaNames();
  ASSERT_EQ(areas.size(), 47u);
  const wchar_t* no_area[3] = {L"視聴地域を選んでください", L"なし", L"なし"};
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot + 1);
    std::vector<std::wstring> items = ComboItems(GetDlgItem(dialog, kComboIds[slot]));
    ASSERT_EQ(items.size(), 48u);
    EXPECT_EQ(items[0], no_area[slot]);
    EXPECT_EQ(std::vector<std::wstring>(items.begin() + 1, items.end()), areas);
    EXPECT_EQ(items[1], L"北海道");
    EXPECT_EQ(items[8], L"東京");
    EXPECT_EQ(items[47], L"沖縄");
    EXPECT_EQ(Selection(dialog, slot), 0);
  }
  EXPECT_FALSE(OkEnabled(dialog));
  // The focus starts in the first combo box.
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui));
  EXPECT_EQ(gui.hwndFocus, GetDlgItem(dialog, IDC_AREA1));
  PressKey(GetDlgItem(dialog, IDC_AREA1), VK_ESCAPE);
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(SetupDialog, OnlyTheFirstSlotEnablesOk) {
  ModuleFolder folder;
  Folder before = Snapshot(folder.path());
  SetupProgram program(folder.path());
  HWND dialog = program.WaitForDialog();
  ASSERT_NE(dialog, nullptr);

  Choose(dialog, 1, 25);
  EXPECT_FALSE(OkEnabled(dialog));
  Choose(dialog, 2, 47);
  EXPECT_FALSE(OkEnabled(dialog));
  // Enter asks for the default button, which is disabled: nothing happens.
  PressKey(GetDlgItem(dialog, IDC_AREA3), VK_RETURN);
  Sleep(1500);
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_EQ(Snapshot(folder.path()), before);

  Choose(dialog, 0, 8);
  EXPECT_TRUE(OkEnabled(dialog));
  Choose(dialog, 0, 0);
  EXPECT_FALSE(OkEnabled(dialog));
  Choose(dialog, 0, 1);
  EXPECT_TRUE(OkEnabled(dialog));
  // Slots 2 and 3 never touch the OK button.
  Choose(dialog, 1, 0);
  Choose(dialog, 2, 0);
  EXPECT_TRUE(OkEnabled(dialog));

  PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
  EXPECT_EQ(Snapshot(folder.path()), before);
}

// Esc and the caption's close box end the program without touching a file,
// also after areas have been chosen.
TEST(SetupDialog, EscAndCloseBoxChangeNothing) {
  for (bool close_box : {false, true}) {
    SCOPED_TRACE(close_box ? "close box" : "Esc");
    ModuleFolder folder;
    Folder before = Snapshot(folder.path());
    SetupProgram program(folder.path());
    HWND dialog = program.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    Choose(dialog, 0, 8);
    Choose(dialog, 2, 3);
    if (close_box)
      PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    else
      PressKey(GetDlgItem(dialog, IDC_AREA1), VK_ESCAPE);
    EXPECT_EQ(program.WaitForExit(), 0);
    EXPECT_EQ(Snapshot(folder.path()), before) << Printable(Snapshot(folder.path()));
  }
}

struct OkCase {
  int items[3];  // the chosen item of each slot, 0 for none
  // The option lines of the used slots (morvek, quilby).
  const wchar_t* lines[3][2];
};

const OkCase kOkCases[] = {
    {{8, 0, 0}, {{L";008;東京", L";tokyo;東京"}, {}, {}}},
    // Slot 2 empty with slot 3 used; the same rule for every slot.
    {{1, 0, 47}, {{L";001;北海道", L";hokk;北海道"}, {}, {L";047;沖縄", L";nawa;沖縄"}}},
    {{25, 25, 46},
     {{L";025;大阪", L";osaka;大阪"}, {L";025;大阪", L";osaka;大阪"}, {L";046;鹿児島", L";kagosima;鹿児島"}}},
};

TEST(SetupDialog, OkWritesUsedSlotsAndRemovesEmptySlotsModules) {
  for (const OkCase& c : kOkCases) {
    SCOPED_TRACE(testing::Message() << "items " << c.items[0] << ", " << c.items[1] << ", " << c.items[2]);
    ModuleFolder folder;
    Folder expected = Snapshot(folder.path());
    for (int slot = 0; slot < 3; ++slot) {
      for (int family = 0; family < 2; ++family) {
        std::wstring module = kSlotModules[slot][family];
        std::wstring key = module.substr(3);  // the settings key: the class name without "qv_"
        if (c.items[slot] > 0) {
          expected[L"option_" + key + L".ini"] = Ansi(c.lines[slot][family]);
        } else {
          expected.erase(module + L".dll");
          expected.erase(module + L".dll_");
        }
      }
    }

    SetupProgram program(folder.path());
    HWND dialog = program.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    for (int slot = 0; slot < 3; ++slot) Choose(dialog, slot, c.items[slot]);
    ClickOk(dialog);
    EXPECT_EQ(program.WaitForExit(), 0);
    Folder after = Snapshot(folder.path());
    EXPECT_EQ(after, expected) << Printable(after);

    if (HaveModuleDlls()) {
      for (int slot = 0; slot < 3; ++slot)
        if (c.items[slot] > 0)
          for (const wchar_t* module : kSlotModules[slot]) ExpectRegisteredFrom(folder, module);
    }
  }
}

TEST(SetupDialog, OptionFilesOfTokyoAreTheModulesDefaultBytes) {
  ModuleFolder folder;
  SetupProgram program(folder.path());
  HWND dialog = program.WaitForDialog();
  ASSERT_NE(dialog, nullptr);
  Choose(dialog, 0, 8);
  ClickOk(dialog);
  EXPECT_EQ(program.WaitForExit(), 0);
  EXPECT_EQ(test::ReadFileBytes(folder.File(L"option_morvek_radio.ini")),
            std::string("\x3B\x30\x30\x38\x3B\x93\x8C\x8B\x9E", 9));
  EXPECT_EQ(test::ReadFileBytes(folder.File(L"option_quilby_radio.ini")),
            std::string("\x3B\x74\x6F\x6B\x79\x6F\x3B\x93\x8C\x8B\x9E", 11));
  if (HaveModuleDlls())
    for (const wchar_t* module : kSlotModules[0]) ExpectRegisteredFrom(folder, module);
}

// An option file that cannot be created (a folder has its name) stops the
// program with its message box: slot 1's files stay written, nothing later
// happens, and the program ends with status 0 before any registration.
TEST(SetupDialog, OptionFileThatCannotBeCreatedEndsTheProgram) {
  ModuleFolder folder;
  ASSERT_TRUE(DeleteFileW(folder.File(L"option_morvek_radio2.ini").c_str()));
  ASSERT_TRUE(CreateDirectoryW(folder.File(L"option_morvek_radio2.ini").c_str(), nullptr));
  Folder expected = Snapshot(folder.path());
  expected[L"option_morvek_radio.ini"] = Ansi(L";008;東京");
  expected[L"option_quilby_radio.ini"] = Ansi(L";tokyo;東京");

  SetupProgram program(folder.path());
  HWND dialog = program.WaitForDialog();
  ASSERT_NE(dialog, nullptr);
  Choose(dialog, 0, 8);
  Choose(dialog, 1, 25);
  ClickOk(dialog);

  HWND box = program.WaitForDialog(L"エラー");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(GetWindow(box, GW_OWNER), dialog);
  EXPECT_TRUE(IsWindowVisible(dialog));  // the dialog is still open
  std::vector<std::wstring> texts;
  int buttons = 0;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t window_class[32] = {};
    GetClassNameW(child, window_class, 32);
    if (!IsWindowVisible(child)) continue;
    if (lstrcmpiW(window_class, L"Button") == 0) {
      ++buttons;
      EXPECT_EQ(GetDlgCtrlID(child), IDOK);
    } else if (lstrcmpiW(window_class, L"Static") == 0 && !WindowText(child).empty()) {
      texts.push_back(WindowText(child));
    }
  }
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(texts, std::vector<std::wstring>{L"morvek_radio2オプションファイルの作成に失敗しました"});
  EXPECT_EQ(Snapshot(folder.path()), expected) << "written before the box closes";

  PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
  Sleep(1500);  // a registration started would land by now
  EXPECT_EQ(Snapshot(folder.path()), expected);
  if (HaveModuleDlls()) {
    for (const auto& slot : kSlotModules)
      for (const wchar_t* module : slot) ExpectNotRegisteredFrom(folder, module);
  }
}

// An option file that is created but cannot be written (the build's
// fixture makes it a link to a full device) ends OK with the framework's
// file error: its message box, titled with the program's name, and the
// dialog stays open for another try.
TEST(SetupDialog, OptionFileThatCannotBeWrittenLeavesTheDialogOpen) {
  std::wstring folder = test::BuildPath(L"setup\\full-disk");
  ASSERT_NE(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES) << "the fixture makes the folder";
  SetupProgram program(folder);
  HWND dialog = program.WaitForDialog();
  ASSERT_NE(dialog, nullptr);
  Choose(dialog, 0, 8);
  ClickOk(dialog);

  HWND box = program.WaitForDialog(L"areaprep");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(GetWindow(box, GW_OWNER), dialog);
  std::wstring text;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) text += WindowText(child);
  EXPECT_NE(text.find(L"option_morvek_radio.ini"), std::wstring::npos) << Ansi(text);
  EXPECT_NE(text.find(L"ディスクがいっぱい"), std::wstring::npos) << Ansi(text);
  PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);

  for (DWORD waited = 0; IsWindow(box) && waited < kWindowWaitMs; waited += 50) Sleep(50);
  EXPECT_EQ(program.WaitForExit(1000), -1);  // still running, the dialog open
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetFileAttributesW((folder + L"\\option_quilby_radio.ini").c_str()), INVALID_FILE_ATTRIBUTES);
  PressKey(GetDlgItem(dialog, IDC_AREA1), VK_ESCAPE);
  EXPECT_EQ(program.WaitForExit(), 0);
}

// A picture of the dialog for people to look at, saved in the build folder
// (setup/areaprep-dialog.bmp; the build turns it into a PNG).
TEST(SetupDialog, Screenshot) {
  // The dialog's font is mapped to an installed Japanese font in the prefix.
  wchar_t face[64] = {};
  DWORD size = sizeof face;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Wine\\Fonts\\Replacements", L"ＭＳ Ｐゴシック", RRF_RT_REG_SZ,
                         nullptr, face, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(face, L"IPAPGothic");
  // With no window manager on the X server, Wine draws the caption itself
  // only when it does not hand the window to one.
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\areaprep.exe\\X11 Driver", L"Managed", REG_SZ, L"N",
                  sizeof L"N");

  ModuleFolder folder;
  SetupProgram program(folder.path());
  HWND dialog = program.WaitForDialog();
  ASSERT_NE(dialog, nullptr);
  Choose(dialog, 0, 8);
  Sleep(1000);  // painted

  // No other window over the dialog, before the copy or after it.
  EXPECT_EQ(WindowsOver(dialog), std::vector<std::string>{});
  const Picture picture = PictureOf(dialog);
  EXPECT_EQ(WindowsOver(dialog), std::vector<std::string>{});
  test::WriteFileBytes(test::BuildPath(L"setup\\areaprep-dialog.bmp"), BmpFile(picture));
  // The dialog's size: its client area in its caption and frame.
  RECT frame;
  ASSERT_TRUE(GetClientRect(dialog, &frame));
  ASSERT_TRUE(AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                                 static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE))));
  EXPECT_EQ(picture.width, frame.right - frame.left);
  EXPECT_EQ(picture.height, frame.bottom - frame.top);
  // Not blank: the face colour leaves room for text, frame and controls.
  const std::map<uint32_t, int> colours = ColourCounts(picture);
  int commonest = 0;
  for (const auto& entry : colours) commonest = std::max(commonest, entry.second);
  EXPECT_GE(colours.size(), 3u);
  EXPECT_LT(commonest, picture.width * picture.height * 95 / 100) << colours.size() << " colours";

  PressKey(GetDlgItem(dialog, IDC_AREA1), VK_ESCAPE);
  EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
}  // namespace qv
