// The host's view of a module: registration with the system's tool, and the
// calls a news reader makes on a module it creates by ProgID, through the
// module's own interface (its identifier read from the type information,
// as it differs from build to build).
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/ole.h"
#include "core/unique_handle.h"
#include "module/com_interface.h"
#include "tools/qvhost/host.h"

namespace qvhost {
namespace {

using qv::Bstr;
using qv::CheckHr;
using qv::ComPtr;

// regsvr32 [/u] /s DLL, waited for; its exit code.
int Regsvr32(const std::wstring& dll, bool unregister) {
  std::wstring line = std::wstring(L"regsvr32.exe ") + (unregister ? L"/u " : L"") + L"/s \"" + dll + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    throw qv::Error(HRESULT_FROM_WIN32(GetLastError()), L"regsvr32 cannot be started");
  qv::KernelHandle process(pi.hProcess), thread(pi.hThread);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  Print(std::wstring(unregister ? L"unregister " : L"register ") + dll + L": regsvr32 exit status " +
        std::to_wstring(code) + L"\n");
  return code == 0 ? 0 : 1;
}

// Throws with the module's error description when a call failed.
void Check(HRESULT hr, const wchar_t* method) {
  if (SUCCEEDED(hr)) return;
  ComPtr<IErrorInfo> info;
  Bstr description;
  if (GetErrorInfo(0, info.Receive()) == S_OK && info) info->GetDescription(description.Receive());
  throw qv::Error(hr, std::wstring(method) + L" failed: " + description.str());
}

ComPtr<qv::IListingsModule> Create(const std::wstring& prog_id) {
  CLSID clsid;
  CheckHr(CLSIDFromProgID(prog_id.c_str(), &clsid), L"the ProgID is not registered");
  ComPtr<IDispatch> dispatch;
  CheckHr(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, dispatch.ReceiveVoid()),
          L"the module cannot be created");
  ComPtr<ITypeInfo> info;
  CheckHr(dispatch->GetTypeInfo(0, 0, info.Receive()), L"the module gives no type information");
  TYPEATTR* attr = nullptr;
  CheckHr(info->GetTypeAttr(&attr), L"the module's type information is unreadable");
  IID iid = attr->guid;
  info->ReleaseTypeAttr(attr);
  ComPtr<qv::IListingsModule> module;
  CheckHr(dispatch->QueryInterface(iid, module.ReceiveVoid()), L"the module lacks its own interface");
  return module;
}

void Init(qv::IListingsModule* module, const Host& host) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  Check(module->InitInstance(Bstr(L"qvhost/1.0").get(), Bstr(host.proxy).get(), 10000, 10000, 10000, nullptr, &ok),
        L"InitInstance");
}

// One line: the bounds, then the quoted elements.
std::wstring Join(const std::vector<std::wstring>& items, LONG lower_bound) {
  std::wstring text = L"[" + std::to_wstring(lower_bound) + L".." +
                      std::to_wstring(lower_bound + static_cast<LONG>(items.size()) - 1) + L"]";
  for (const auto& item : items) text += L" \"" + item + L"\"";
  return text + L"\n";
}

std::wstring OneLine(std::wstring text) {
  for (auto& c : text)
    if (c == L'\r' || c == L'\n') c = L' ';
  return text;
}

}  // namespace

int RegisterModule(const Host& host) {
  if (host.args.empty()) return 2;
  int rc = 0;
  for (const auto& dll : host.args) rc |= Regsvr32(dll, false);
  return rc;
}

int UnregisterModule(const Host& host) {
  if (host.args.empty()) return 2;
  int rc = 0;
  for (const auto& dll : host.args) rc |= Regsvr32(dll, true);
  return rc;
}

// module PROGID: the source name, the categories and the options.
int ShowModule(const Host& host) {
  if (host.args.size() != 1) return 2;
  ComPtr<qv::IListingsModule> module = Create(host.args[0]);
  Init(module.get(), host);
  Bstr text;
  Check(module->Get_SourceName(text.Receive()), L"Get_SourceName");
  Print(host.args[0] + L"\n  Get_SourceName: " + text.str() + L"\n");
  SHORT count = 0;
  Check(module->Get_CategoryNum(nullptr, &count), L"Get_CategoryNum");
  Print(L"  Get_CategoryNum: " + std::to_wstring(count) + L"\n");
  for (SHORT c = 1; c <= count; ++c) {
    Check(module->Get_CategoryName(c, text.Receive()), L"Get_CategoryName");
    Print(L"  Get_CategoryName(" + std::to_wstring(c) + L"): " + text.str() + L"\n");
  }
  qv::SafeArray list;
  LONG lower = 0;
  Check(module->Get_CategoryNames(list.Receive()), L"Get_CategoryNames");
  std::vector<std::wstring> items = qv::ReadBstrArray(list.get(), &lower);
  Print(L"  Get_CategoryNames " + Join(items, lower));
  Check(module->Get_Option(list.Receive()), L"Get_Option");
  items = qv::ReadBstrArray(list.get(), &lower);
  Print(L"  Get_Option " + Join(items, lower));
  Check(module->ExitInstance(), L"ExitInstance");
  return 0;
}

// list PROGID CATEGORY [ITEMS [TITLES]]: Make_NewsList, then the first
// TITLES title lines (a number, or "all", the default), and the start time
// and contents of the first ITEMS items (3 by default).
int ListCategory(const Host& host) {
  if (host.args.size() < 2 || host.args.size() > 4) return 2;
  SHORT category = static_cast<SHORT>(std::stoi(host.args[1]));
  LONG shown = host.args.size() > 2 ? std::stol(host.args[2]) : 3;
  size_t titles = host.args.size() > 3 && host.args[3] != L"all" ? std::stoul(host.args[3]) : SIZE_MAX;
  ComPtr<qv::IListingsModule> module = Create(host.args[0]);
  Init(module.get(), host);
  Bstr text;
  Check(module->Get_CategoryName(category, text.Receive()), L"Get_CategoryName");
  VARIANT_BOOL made = VARIANT_FALSE;
  Check(module->Make_NewsList(category, &made), L"Make_NewsList");
  // As a host does: the list first, then its length, which now counts the
  // programmes not yet ended rather than every parsed one.
  qv::SafeArray list;
  Check(module->Get_NewsList(category, list.Receive()), L"Get_NewsList");
  LONG num = 0;
  Check(module->Get_NewsNum(category, &num), L"Get_NewsNum");
  Print(host.args[0] + L" category " + host.args[1] + L" " + text.str() + L": Make_NewsList " +
        (made ? L"true" : L"false") + L", Get_NewsNum " + std::to_wstring(num) + L"\n");
  LONG lower = 0;
  std::vector<std::wstring> lines = qv::ReadBstrArray(list.get(), &lower);
  if (!list.get()) Print(L"  Get_NewsList: no array\n");
  for (size_t i = 0; i < lines.size() && i < titles; ++i)
    Print(L"  [" + std::to_wstring(lower + static_cast<LONG>(i)) + L"] " + lines[i] + L"\n");
  if (lines.size() > titles) Print(L"  ... " + std::to_wstring(lines.size() - titles) + L" more title lines\n");
  for (LONG idx = 1; idx <= shown && idx <= static_cast<LONG>(lines.size()); ++idx) {
    Check(module->Get_Title(category, idx, text.Receive()), L"Get_Title");
    Print(L"  item " + std::to_wstring(idx) + L"\n    Get_Title: " + text.str() + L"\n");
    Check(module->Get_Date(category, idx, text.Receive()), L"Get_Date");
    Print(L"    Get_Date: " + text.str() + L"\n");
    Check(module->Get_Contents(category, idx, text.Receive()), L"Get_Contents");
    Print(L"    Get_Contents: " + OneLine(text.str()) + L"\n");
  }
  Check(module->ExitInstance(), L"ExitInstance");
  return 0;
}

}  // namespace qvhost
