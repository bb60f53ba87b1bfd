// Windows and dialogs: the window procedure that routes messages through the
// message maps, modal dialogs from templates, the dialog-init data and the
// paint context.
#include <new>

#include "platform/afx/afx.h"

namespace {

// The window property that leads from a window to its CWnd.
const char kWndProperty[] = "qv.afx.CWnd";

// The dialog-init resource type, and the old message numbers it stores:
// 0x0403 fills a combo box's list.
const WORD kDlgInitType = 240;
const WORD kDlgInitAddString = 0x0403;

CWnd* FromHandle(HWND hwnd) { return static_cast<CWnd*>(GetPropA(hwnd, kWndProperty)); }

}  // namespace

// ---------------------------------------------------------------------------
// CWnd

CWnd::~CWnd() {
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  if (m_hWnd) Detach();
}

namespace {

CString TextOf(HWND hwnd) {
  int length = GetWindowTextLengthA(hwnd);
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  return CString(buffer.data(), ::GetWindowTextA(hwnd, buffer.data(), length + 1));
}

}  // namespace

void CWnd::GetWindowText(CString& text) const { text = TextOf(m_hWnd); }

int CWnd::GetDlgItemText(int id, CString& text) const {
  HWND item = ::GetDlgItem(m_hWnd, id);
  text = item ? TextOf(item) : CString();
  return text.GetLength();
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) const {
  if (!caption) caption = AfxGetApp() ? AfxGetApp()->m_pszAppName : nullptr;
  return ::MessageBoxA(m_hWnd, text, caption, type);
}

void CWnd::SubclassCreatedWindow(HWND hwnd) {
  m_hWnd = hwnd;
  SetPropA(hwnd, kWndProperty, this);
  super_proc_ =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StandardWndProc)));
}

void CWnd::Detach() {
  if (super_proc_) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super_proc_));
  RemovePropA(m_hWnd, kWndProperty);
  m_hWnd = nullptr;
  super_proc_ = nullptr;
}

LRESULT CALLBACK CWnd::StandardWndProc(HWND hwnd, UINT message, WPARAM w_param, LPARAM l_param) {
  CWnd* wnd = FromHandle(hwnd);
  if (!wnd) return ::DefWindowProcA(hwnd, message, w_param, l_param);
  return wnd->Dispatch(message, w_param, l_param);
}

// No exception may unwind through the system's code that called the window
// procedure: a framework exception ends its handler and is reported with its
// own message box, as the framework always does; the window stays open.
LRESULT CWnd::Dispatch(UINT message, WPARAM w_param, LPARAM l_param) {
  MSG outer = current_;
  current_ = MSG{m_hWnd, message, w_param, l_param, 0, {}};
  LRESULT result = 0;
  try {
    result = WindowProc(message, w_param, l_param);
  } catch (const CException& e) {
    e.ReportError();
  } catch (const std::bad_alloc&) {
    AfxMessageBox("メモリが不足しています。", MB_ICONEXCLAMATION | MB_OK);
  }
  current_ = outer;
  // The last message a window gets: the window is gone, and this object no
  // longer stands for it.
  if (message == WM_NCDESTROY && m_hWnd) Detach();
  return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM w_param, LPARAM l_param) {
  if (message == WM_COMMAND) {
    if (OnCommand(w_param, l_param)) return 0;
  } else if (const afx::MessageMapEntry* entry = FindEntry(message, 0, 0)) {
    return entry->handler(this, w_param, l_param);
  }
  return DefWindowProc(message, w_param, l_param);
}

BOOL CWnd::OnCommand(WPARAM w_param, LPARAM) {
  // Commands and control notifications alike: the map knows them by code and
  // id. (Enter while the default button is disabled sends no IDOK; the
  // dialog manager sees to that.)
  return OnCmdMsg(LOWORD(w_param), HIWORD(w_param));
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM w_param, LPARAM l_param) {
  if (super_proc_) return CallWindowProcA(super_proc_, m_hWnd, message, w_param, l_param);
  return ::DefWindowProcA(m_hWnd, message, w_param, l_param);
}

LRESULT CWnd::Default() { return DefWindowProc(current_.message, current_.wParam, current_.lParam); }

// ---------------------------------------------------------------------------
// CDialog

namespace {

// The dialog being created by DoModal, and the hook that hands it its window
// as soon as the window exists, before the window's first message.
CDialog* dialog_in_creation = nullptr;
HHOOK creation_hook = nullptr;

void Unhook() {
  if (creation_hook) UnhookWindowsHookEx(creation_hook);
  creation_hook = nullptr;
  dialog_in_creation = nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT template_id, CWnd* parent) : m_pParentWnd(parent), template_id_(template_id) {}

LRESULT CALLBACK CDialog::CreationHook(int code, WPARAM w_param, LPARAM l_param) {
  LRESULT next = CallNextHookEx(nullptr, code, w_param, l_param);
  HWND hwnd = reinterpret_cast<HWND>(w_param);
  char class_name[16] = {};
  // The dialog's own window is the first of class "#32770"; its controls
  // come after it.
  if (code == HCBT_CREATEWND && dialog_in_creation && GetClassNameA(hwnd, class_name, sizeof class_name) &&
      lstrcmpA(class_name, "#32770") == 0) {
    CDialog* dialog = dialog_in_creation;
    Unhook();
    dialog->SubclassCreatedWindow(hwnd);
  }
  return next;
}

// The window procedure of the dialog class calls this for the messages that
// reach the default handling; everything is left to the dialog manager.
INT_PTR CALLBACK CDialog::DialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

INT_PTR CDialog::DoModal() {
  HINSTANCE instance = AfxGetResourceHandle();
  HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(template_id_), RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
  auto dialog_template = static_cast<LPCDLGTEMPLATEA>(loaded ? LockResource(loaded) : nullptr);
  if (!dialog_template) return -1;

  dialog_in_creation = this;
  creation_hook = SetWindowsHookExA(WH_CBT, &CreationHook, nullptr, GetCurrentThreadId());
  if (!creation_hook) {
    dialog_in_creation = nullptr;
    return -1;
  }
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  INT_PTR result = DialogBoxIndirectParamA(instance, dialog_template, owner, &DialogProc, 0);
  Unhook();  // in case no window was created
  return result;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  BOOL result = OnInitDialog();
  CenterOnScreen();
  return result;
}

// The dialog appears centred on the screen's work area once it is set up.
// The program's one dialog has no owner and no centring style of its own.
void CDialog::CenterOnScreen() {
  RECT dialog, area;
  if (!GetWindowRect(m_hWnd, &dialog)) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoA(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor))
    area = monitor.rcWork;
  else if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0))
    return;
  int width = dialog.right - dialog.left;
  int height = dialog.bottom - dialog.top;
  int x = area.left + ((area.right - area.left) - width) / 2;
  int y = area.top + ((area.bottom - area.top) - height) / 2;
  SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CDialog::OnInitDialog() {
  if (!ExecuteDlgInit(template_id_)) return TRUE;
  UpdateData(FALSE);
  return TRUE;
}

// The dialog-init resource: records of a control id (16 bits), a message
// (16 bits), the data's length in bytes (32 bits) and the data, ended by a
// control id of 0. A 0x0403 record's data is a NUL-terminated ANSI string
// added to a combo box's list. A dialog without such a resource has nothing
// to run.
BOOL CDialog::ExecuteDlgInit(UINT id) {
  HINSTANCE instance = AfxGetResourceHandle();
  HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(kDlgInitType));
  if (!found) return TRUE;
  HGLOBAL loaded = LoadResource(instance, found);
  const BYTE* data = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
  DWORD size = SizeofResource(instance, found);
  if (!data) return FALSE;

  auto read16 = [&](DWORD at) { return static_cast<WORD>(data[at] | data[at + 1] << 8); };
  DWORD at = 0;
  while (at + 2 <= size) {
    WORD control = read16(at);
    if (control == 0) return TRUE;
    if (at + 8 > size) return FALSE;
    WORD message = read16(at + 2);
    DWORD length = read16(at + 4) | static_cast<DWORD>(read16(at + 6)) << 16;
    at += 8;
    if (length > size - at) return FALSE;
    if (message == kDlgInitAddString) {
      // The string must end inside its record.
      if (length == 0 || data[at + length - 1] != 0) return FALSE;
      if (SendDlgItemMessageA(m_hWnd, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(data + at)) < 0) return FALSE;
    }
    at += length;
  }
  return FALSE;  // no end mark
}

BOOL CDialog::UpdateData(BOOL save_and_validate) {
  CDataExchange dx(this, save_and_validate);
  DoDataExchange(&dx);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Commands that the dialog does not handle go on to the application object.
BOOL CDialog::OnCmdMsg(UINT id, UINT code) {
  if (CWnd::OnCmdMsg(id, code)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app ? app->OnCmdMsg(id, code) : FALSE;
}

// ---------------------------------------------------------------------------
// CPaintDC

CPaintDC::CPaintDC(CWnd* wnd) : hwnd_(wnd->m_hWnd) { m_hDC = BeginPaint(hwnd_, &m_ps); }

CPaintDC::~CPaintDC() { EndPaint(hwnd_, &m_ps); }
