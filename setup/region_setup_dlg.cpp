#include "setup/region_setup_dlg.h"

#include <shellapi.h>

#include <cstdlib>

#include "area_lists.h"
#include "slot_builds.h"
#include "setup/token_splitter.h"

namespace qv {

namespace {

// What belongs to one slot: its combo box and the file names, messages and
// registration parameters of its two modules, each a whole literal built
// from the slot's settings keys ("morvek_radio2" ...) and class names
// ("qv_morvek_radio2" ...) in the build table.
struct SlotFiles {
  int combo;
  const char* morvek_option;
  const char* quilby_option;
  const char* morvek_failure;
  const char* quilby_failure;
  const char* morvek_module;
  const char* quilby_module;
  const char* morvek_module_underscore;
  const char* quilby_module_underscore;
  const char* morvek_register;
  const char* quilby_register;
};

#define QV_SLOT(slot, morvek_class, morvek_key, quilby_class, quilby_key) \
  {IDC_AREA##slot,                                                        \
   "option_" morvek_key ".ini",                                           \
   "option_" quilby_key ".ini",                                           \
   morvek_key "オプションファイルの作成に失敗しました",                   \
   quilby_key "オプションファイルの作成に失敗しました",                   \
   morvek_class ".dll",                                                   \
   quilby_class ".dll",                                                   \
   morvek_class ".dll_",                                                  \
   quilby_class ".dll_",                                                  \
   "/s " morvek_class ".dll",                                             \
   "/s " quilby_class ".dll"},

const SlotFiles kSlots[] = {QV_SLOT_BUILDS(QV_SLOT)};

#undef QV_SLOT

// Both comma lists have 47 items, 187 and 327 characters.
const uint32_t kSplitMaxItems = 50;
const int32_t kSplitBufferSize = 1000;

// The registration tools started are not waited for; this one pause gives
// them time before the program ends.
const DWORD kRegistrationWaitMs = 1000;

void AppendItems(CTokenSplitter& splitter, const char* list, CStringArray& items) {
  splitter.Split(list, ",", 0);
  for (int32_t i = 0; i < splitter.GetCount(); ++i) items.Add(splitter.GetAt(static_cast<uint32_t>(i)));
}

}  // namespace

BEGIN_MESSAGE_MAP(CRegionSetupDlg, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_CBN_SELCHANGE(IDC_AREA1, &CRegionSetupDlg::OnSelchangeArea1)
END_MESSAGE_MAP()

CRegionSetupDlg::CRegionSetupDlg(CWnd* parent) : CDialog(CRegionSetupDlg::IDD, parent) {
  m_hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

// The dialog has no data-exchange variables.
void CRegionSetupDlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CRegionSetupDlg::OnInitDialog() {
  CDialog::OnInitDialog();  // fills the three lists from the dialog-init data

  ::SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  ::SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  // Every run starts with no area chosen. Setting the selection sends no
  // CBN_SELCHANGE, so OK stays disabled as the template has it.
  for (const SlotFiles& slot : kSlots) ::SendMessageA(::GetDlgItem(m_hWnd, slot.combo), CB_SETCURSEL, 0, 0);
  return TRUE;
}

// The icon drawn centred in the client area while the dialog is minimised.
void CRegionSetupDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    ::SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    int cx_icon = GetSystemMetrics(SM_CXICON);
    int cy_icon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    int x = (rect.right - rect.left - cx_icon + 1) / 2;
    int y = (rect.bottom - rect.top - cy_icon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
  } else {
    Default();
  }
}

// The cursor shown while the minimised dialog is dragged.
HCURSOR CRegionSetupDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

// Only the first slot is required: OK is enabled while it holds an area.
void CRegionSetupDlg::OnSelchangeArea1() {
  LRESULT sel = ::SendMessageA(::GetDlgItem(m_hWnd, IDC_AREA1), CB_GETCURSEL, 0, 0);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), sel > 0);
}

void CRegionSetupDlg::OnOK() {
  CStringArray areaCodes;
  CStringArray areaKeys;
  CTokenSplitter splitter;  // fields zeroed
  CFile file;
  CString text;
  CString line;

  // 1. The area ids of both families, element i - 1 for the combo boxes'
  // item i.
  splitter.Create(kSplitMaxItems, kSplitBufferSize);
  AppendItems(splitter, kMorvekAreaCodes, areaCodes);
  AppendItems(splitter, kQuilbyAreaKeys, areaKeys);
  splitter.Destroy();

  auto selection = [this](const SlotFiles& slot) {
    return ::SendMessageA(::GetDlgItem(m_hWnd, slot.combo), CB_GETCURSEL, 0, 0);
  };
  // An option file is one line without line end: ";" + LocalCode + ";" +
  // AreaName, the name as the combo box shows it (ANSI code page).
  auto write_option = [&](const SlotFiles& slot, const char* name, const char* failure, const CStringArray& ids,
                          LRESULT sel) {
    if (!file.Open(name, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone)) {
      // The one error of the program's own: it ends here, before any
      // registration; what was written so far stays.
      MessageBox(failure, "エラー", MB_OK);
      std::exit(0);
    }
    GetDlgItemText(slot.combo, text);
    line = ";" + ids[sel - 1] + ";" + text;
    file.Write(static_cast<const char*>(line), static_cast<UINT>(line.GetLength()));
    file.Close();
  };

  // 2. A used slot gets its option files; an empty slot loses its module
  // files (both families, the names ending in ".dll_" first). Its option
  // files and COM registration stay.
  for (const SlotFiles& slot : kSlots) {
    LRESULT sel = selection(slot);
    if (sel <= 0) {
      DeleteFileA(slot.morvek_module_underscore);
      DeleteFileA(slot.quilby_module_underscore);
      DeleteFileA(slot.morvek_module);
      DeleteFileA(slot.quilby_module);
      continue;
    }
    write_option(slot, slot.morvek_option, slot.morvek_failure, areaCodes, sel);
    write_option(slot, slot.quilby_option, slot.quilby_failure, areaKeys, sel);
  }

  // 3. The system's registration tool, by its full path; everything else is
  // named relative to the current folder. Without a system folder that fits
  // the buffer there is no tool to start: a path made of whatever the buffer
  // held must not be run.
  char system_dir[1024] = {};
  UINT length = GetSystemDirectoryA(system_dir, sizeof system_dir);
  bool have_tool = length > 0 && length < sizeof system_dir;
  CString regsvr32 = CString(system_dir) + "\\regsvr32.exe";

  // 4. Register the used slots' modules, morvek before quilby; an empty
  // slot's module files are deleted once more.
  for (const SlotFiles& slot : kSlots) {
    if (selection(slot) <= 0) {
      DeleteFileA(slot.morvek_module);
      DeleteFileA(slot.quilby_module);
      continue;
    }
    if (!have_tool) continue;
    ShellExecuteA(nullptr, "open", regsvr32, slot.morvek_register, ".\\", SW_SHOWNORMAL);
    ShellExecuteA(nullptr, "open", regsvr32, slot.quilby_register, ".\\", SW_SHOWNORMAL);
  }

  // 5. One fixed wait for the tools started, then the dialog ends.
  Sleep(kRegistrationWaitMs);
  CDialog::OnOK();
}

}  // namespace qv
