// The application object, the program's entry point and the framework's
// global helpers.
#include "platform/afx/afx.h"

namespace {

// The one application object, registered by its constructor during program
// start-up, before WinMain runs.
CWinApp* the_app = nullptr;

std::string ProgramTitle() {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name(path, length < MAX_PATH ? length : 0);
  size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Command targets

const afx::MessageMap* CCmdTarget::GetThisMessageMap() {
  static const afx::MessageMapEntry entries[] = {{0, 0, 0, nullptr}};
  static const afx::MessageMap map = {nullptr, entries};
  return &map;
}

const afx::MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const afx::MessageMapEntry* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
  for (const afx::MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const afx::MessageMapEntry* entry = map->entries; entry->message != 0; ++entry) {
      if (entry->message != message) continue;
      if (message == WM_COMMAND && (entry->code != code || entry->id != id)) continue;
      return entry;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code) {
  const afx::MessageMapEntry* entry = FindEntry(WM_COMMAND, code, id);
  if (!entry) return FALSE;
  entry->handler(this, MAKEWPARAM(id, code), 0);
  return TRUE;
}

// ---------------------------------------------------------------------------
// The application

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* app_name)
    : m_hInstance(GetModuleHandleA(nullptr)), app_name_(app_name ? app_name : ProgramTitle()) {
  m_pszAppName = app_name_.c_str();
  the_app = this;
}

CWinApp::~CWinApp() {
  if (the_app == this) the_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

// The program ships no help file, so the standard Help command has nothing
// to open; the handler is there so that ID_HELP is a handled command and
// routes nowhere else.
void CWinApp::OnHelp() {}

// The 3-D look of dialog controls was once a library (CTL3D) that a program
// loaded and registered itself with. Every 32-bit Windows draws dialogs and
// their standard controls in 3-D by itself, so there is nothing to load or
// register here: the call only states that the program wants that look, and
// answers TRUE as the library did when it was active.
BOOL CWinApp::Enable3dControlsStatic() { return TRUE; }

CWinApp* AfxGetApp() { return the_app; }

HINSTANCE AfxGetResourceHandle() { return the_app ? the_app->m_hInstance : GetModuleHandleA(nullptr); }

// Hosting ActiveX controls in dialogs would need an OLE control site for
// each control of that kind in a template. This framework's dialogs create
// the system's own controls only, and no template of the program holds an
// ActiveX control, so there is no site to install: enabling the container is
// accepted and changes nothing.
void AfxEnableControlContainer() {}

int AfxMessageBox(const char* text, UINT type) {
  CWinApp* app = AfxGetApp();
  HWND owner = nullptr;
  if (app && app->m_pMainWnd && IsWindow(app->m_pMainWnd->m_hWnd)) owner = app->m_pMainWnd->m_hWnd;
  return MessageBoxA(owner, text, app ? app->m_pszAppName : nullptr, type);
}

// The framework's entry point: the application object was constructed
// during start-up; InitInstance sets the program up, and only when it
// answers TRUE does the message loop run.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  return app->InitInstance() ? app->Run() : 0;
}
