// A small application framework for the setup program: just the classes,
// helpers and names the program uses, with the framework's conventions
// (CWinApp, CDialog, message maps, CFile, CString ...). Not a general
// framework: what is not used is not here.
//
// The framework and the programs built on it are ANSI: their targets are
// compiled with UNICODE and _UNICODE undefined (see CMakeLists.txt), so the
// Windows macros that share names with the framework's members
// (MessageBox, GetWindowText, GetDlgItemText) resolve to the "A" functions in
// every file alike, and window texts are in the system ANSI code page.
//
// The classes live in the global namespace, as the framework's API names
// them; the framework's own helpers live in namespace afx.
#pragma once

#include <windows.h>

#include <string>
#include <type_traits>
#include <vector>

class CCmdTarget;
class CWnd;
class CWinApp;

// ---------------------------------------------------------------------------
// Strings

// An ANSI string (system code page), growing as needed.
class CString {
 public:
  CString() = default;
  CString(const char* text) : text_(text ? text : "") {}  // NOLINT: converts like the framework's
  CString(const char* text, int length) : text_(text, static_cast<size_t>(length)) {}

  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  operator const char*() const { return text_.c_str(); }  // NOLINT: the framework's LPCTSTR conversion

  CString& operator+=(const CString& more) {
    text_ += more.text_;
    return *this;
  }
  friend CString operator+(CString left, const CString& right) { return left += right; }
  friend CString operator+(const char* left, const CString& right) { return CString(left) += right; }

 private:
  std::string text_;
};

// An array of strings counted from 0.
class CStringArray {
 public:
  INT_PTR GetSize() const { return static_cast<INT_PTR>(items_.size()); }
  INT_PTR Add(const CString& item) {
    items_.push_back(item);
    return GetSize() - 1;
  }
  // As with the framework's arrays, an index out of range is the caller's
  // fault; it is not checked here.
  const CString& GetAt(INT_PTR index) const { return items_[static_cast<size_t>(index)]; }
  const CString& operator[](INT_PTR index) const { return GetAt(index); }

 private:
  std::vector<CString> items_;
};

// ---------------------------------------------------------------------------
// Exceptions
//
// A framework exception thrown from a message handler ends that handler; the
// window procedure catches it and reports it with the exception's standard
// message box, and the window stays as it was. They are thrown by value and
// caught by reference.

class CException {
 public:
  virtual ~CException() = default;
  // Shows the exception's standard error message box (owned by the main
  // window, titled with the application's title).
  virtual int ReportError(UINT type = MB_ICONEXCLAMATION | MB_OK) const;
  virtual CString GetErrorMessage() const = 0;
};

class CFileException : public CException {
 public:
  enum {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  CFileException(int cause = none, LONG os_error = 0, const char* file_name = nullptr)
      : m_cause(cause), m_lOsError(os_error), m_strFileName(file_name) {}

  CString GetErrorMessage() const override;

  // The cause that the framework gives a Windows error code.
  static int OsErrorToException(LONG os_error);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

// ---------------------------------------------------------------------------
// Files

// A file opened by name through CreateFile. Open reports failure by its
// result (and the optional exception object); Write and Close throw
// CFileException.
class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeCreate = 0x1000,
  };

  CFile() = default;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  // Closes a file still open, without reporting a failure: a destructor
  // cannot throw.
  virtual ~CFile();

  // modeCreate creates the file or truncates it to length 0 (CREATE_ALWAYS);
  // without it the file must exist. The share modes map onto the FILE_SHARE_
  // flags that they leave to other openers. Returns FALSE on failure and
  // fills *error when it is given.
  virtual BOOL Open(const char* file_name, UINT open_flags, CFileException* error = nullptr);
  // Writes exactly `count` bytes or throws.
  virtual void Write(const void* buffer, UINT count);
  virtual void Close();

  HANDLE m_hFile = INVALID_HANDLE_VALUE;

 private:
  [[noreturn]] void ThrowOsError(LONG os_error) const;
  CString file_name_;
};

// ---------------------------------------------------------------------------
// Message maps
//
// A class that handles messages declares DECLARE_MESSAGE_MAP() and defines
// its table with BEGIN_MESSAGE_MAP(class, base) ... END_MESSAGE_MAP(). Each
// entry names the message (and for WM_COMMAND the notification code and
// control id) and a handler; a window looks the message up in its own class's
// table, then in each base class's, and runs the first match. Handlers are
// called through small typed thunks, so no member pointer is ever cast.

namespace afx {

using HandlerThunk = LRESULT (*)(CCmdTarget* target, WPARAM w_param, LPARAM l_param);

struct MessageMapEntry {
  UINT message;  // 0 ends the table
  UINT code;     // WM_COMMAND: notification code (0 for a command or BN_CLICKED)
  UINT id;       // WM_COMMAND: command or control id
  HandlerThunk handler;
};

struct MessageMap {
  const MessageMap* (*base)();  // null for the root
  const MessageMapEntry* entries;
};

template <class Member>
struct MemberClass;
template <class C, class R, class... A>
struct MemberClass<R (C::*)(A...)> {
  using type = C;
};

// `This` is the class whose table holds the entry; the handler may belong to
// it or to one of its bases. The table is searched only for objects of
// `This` (or derived from it), so the cast is the right one.
template <auto Handler>
using HandlerClass = typename MemberClass<decltype(Handler)>::type;

template <class This, auto Handler>
LRESULT CallVoid(CCmdTarget* target, WPARAM, LPARAM) {
  using C = HandlerClass<Handler>;
  static_assert(std::is_base_of_v<C, This>, "handler of another class");
  (static_cast<C*>(static_cast<This*>(target))->*Handler)();
  return 0;
}

template <class This, auto Handler>
LRESULT CallHandle(CCmdTarget* target, WPARAM, LPARAM) {
  using C = HandlerClass<Handler>;
  static_assert(std::is_base_of_v<C, This>, "handler of another class");
  return reinterpret_cast<LRESULT>((static_cast<C*>(static_cast<This*>(target))->*Handler)());
}

template <class This, auto Handler>
LRESULT CallMessage(CCmdTarget* target, WPARAM w_param, LPARAM l_param) {
  using C = HandlerClass<Handler>;
  static_assert(std::is_base_of_v<C, This>, "handler of another class");
  return (static_cast<C*>(static_cast<This*>(target))->*Handler)(w_param, l_param);
}

}  // namespace afx

#define DECLARE_MESSAGE_MAP()                        \
 protected:                                          \
  static const afx::MessageMap* GetThisMessageMap(); \
  const afx::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                           \
  const afx::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const afx::MessageMap* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                         \
    using TheBaseClass = baseClass;                                                      \
    static const afx::MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                         \
  { 0, 0, 0, nullptr }                                                            \
  }                                                                               \
  ;                                                                               \
  static const afx::MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                                    \
  }

#define ON_COMMAND(id, memberFxn) {WM_COMMAND, 0, static_cast<UINT>(id), &afx::CallVoid<ThisClass, memberFxn>},
#define ON_CBN_SELCHANGE(id, memberFxn) \
  {WM_COMMAND, CBN_SELCHANGE, static_cast<UINT>(id), &afx::CallVoid<ThisClass, memberFxn>},
#define ON_MESSAGE(message, memberFxn) {message, 0, 0, &afx::CallMessage<ThisClass, memberFxn>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, &afx::CallVoid<ThisClass, &ThisClass::OnPaint>},
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, &afx::CallHandle<ThisClass, &ThisClass::OnQueryDragIcon>},

// The framework's Help command.
#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

// ---------------------------------------------------------------------------
// Command targets, windows and dialogs

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  // Runs the handler of a WM_COMMAND (code, id) from this object's map chain;
  // FALSE when none handles it.
  virtual BOOL OnCmdMsg(UINT id, UINT code);

 protected:
  static const afx::MessageMap* GetThisMessageMap();
  virtual const afx::MessageMap* GetMessageMap() const;
  // The first entry of the map chain for `message` (and for WM_COMMAND its
  // code and id), or null.
  const afx::MessageMapEntry* FindEntry(UINT message, UINT code, UINT id) const;
};

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  ~CWnd() override;

  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
  void GetWindowText(CString& text) const;
  int GetDlgItemText(int id, CString& text) const;
  // A message box owned by this window; without a caption it has the
  // application's title.
  int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK) const;

  HWND m_hWnd = nullptr;

 protected:
  // The default handling of the message now being handled: the window
  // procedure the window had before the framework took it over.
  LRESULT Default();
  // Routes one message through the message map; what no entry handles gets
  // the default handling.
  virtual LRESULT WindowProc(UINT message, WPARAM w_param, LPARAM l_param);
  virtual BOOL OnCommand(WPARAM w_param, LPARAM l_param);
  LRESULT DefWindowProc(UINT message, WPARAM w_param, LPARAM l_param);

  // Makes this object the window `hwnd`'s: its messages come to WindowProc
  // from now on.
  void SubclassCreatedWindow(HWND hwnd);

 private:
  static LRESULT CALLBACK StandardWndProc(HWND hwnd, UINT message, WPARAM w_param, LPARAM l_param);
  LRESULT Dispatch(UINT message, WPARAM w_param, LPARAM l_param);
  void Detach();

  WNDPROC super_proc_ = nullptr;
  MSG current_{};  // the message being handled, for Default
};

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL save_and_validate) : m_bSaveAndValidate(save_and_validate), m_pDlgWnd(dialog) {}
  BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
  CWnd* m_pDlgWnd;
};

class CDialog : public CWnd {
 public:
  CDialog(UINT template_id, CWnd* parent = nullptr);

  // Shows the dialog modally from its template in the program's resources and
  // returns the code it was ended with (IDOK, IDCANCEL), or -1 when it could
  // not be created.
  virtual INT_PTR DoModal();
  void EndDialog(int result) { ::EndDialog(m_hWnd, result); }
  BOOL UpdateData(BOOL save_and_validate = TRUE);

 protected:
  virtual void DoDataExchange(CDataExchange* dx);
  // Runs the dialog's init data (the dialog-init resource of the same id),
  // then DoDataExchange from members to controls. TRUE: the system gives the
  // focus to the first control with a tab stop.
  virtual BOOL OnInitDialog();
  virtual void OnOK();      // exchanges data, then ends the dialog with IDOK
  virtual void OnCancel();  // ends the dialog with IDCANCEL

  // Sends the messages of the dialog-init resource `id` to the dialog's
  // controls; FALSE when the data is malformed.
  BOOL ExecuteDlgInit(UINT id);

  BOOL OnCmdMsg(UINT id, UINT code) override;

  CWnd* m_pParentWnd;

  DECLARE_MESSAGE_MAP()

 private:
  LRESULT HandleInitDialog(WPARAM w_param, LPARAM l_param);
  void CenterOnScreen();
  static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK CreationHook(int code, WPARAM w_param, LPARAM l_param);

  UINT template_id_;
};

// A paint context: BeginPaint on construction, EndPaint on destruction.
class CPaintDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;
  HDC GetSafeHdc() const { return m_hDC; }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

  PAINTSTRUCT m_ps{};
  HDC m_hDC;

 private:
  HWND hwnd_;
};

// ---------------------------------------------------------------------------
// The application

class CWinApp : public CCmdTarget {
 public:
  // Registers the one application object. With no name the application's
  // title is the program file's name without folder and extension.
  explicit CWinApp(const char* app_name = nullptr);
  ~CWinApp() override;

  // Sets the application up; FALSE ends the program without a message loop.
  virtual BOOL InitInstance();
  // The message loop, run when InitInstance answers TRUE; ends on WM_QUIT.
  virtual int Run();

  // The standard Help command handler.
  void OnHelp();

  HINSTANCE m_hInstance = nullptr;
  CWnd* m_pMainWnd = nullptr;
  const char* m_pszAppName = nullptr;  // title of the framework's message boxes

 protected:
  BOOL Enable3dControlsStatic();

  DECLARE_MESSAGE_MAP()

 private:
  std::string app_name_;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetResourceHandle();
void AfxEnableControlContainer();
// A message box owned by the application's main window and titled with the
// application's title.
int AfxMessageBox(const char* text, UINT type = MB_OK);
