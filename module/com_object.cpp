#include "module/com_object.h"

#include <oleauto.h>
#include <olectl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/com_edge.h"
#include "module/com_interface.h"
#include "module/live_objects.h"
#include "module/module_class.h"
#include "module/ole.h"

namespace qv {
namespace {

HINSTANCE g_instance = nullptr;
LONG g_server_locks = 0;

std::wstring ModulePath(HINSTANCE instance) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(instance, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) throw Error(HRESULT_FROM_WIN32(GetLastError()), L"the module's file name is unknown");
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// Empty answers of the module itself travel as null BSTRs; texts, even
// empty ones, as allocated BSTRs.
BSTR ToBstr(const std::optional<std::wstring>& text) { return text ? Bstr(*text).Release() : nullptr; }

SAFEARRAY* ToArray(const std::vector<std::wstring>& items, LONG lower_bound) {
  return MakeBstrArray(items, lower_bound).Release();
}

// The build's interface as the type library describes it: the vtable form
// for ITypeInfo::Invoke and the dispatch form for callers that ask.
struct TypeInfos {
  ComPtr<ITypeInfo> dispatch;
  ComPtr<ITypeInfo> vtable;
};

TypeInfos LoadTypeInfos(const BuildInfo& build) {
  ComPtr<ITypeLib> library;
  CheckHr(LoadTypeLibEx(ModulePath(g_instance).c_str(), REGKIND_NONE, library.Receive()),
          L"the module's type library cannot be loaded");
  TypeInfos infos;
  CheckHr(library->GetTypeInfoOfGuid(build.iid, infos.dispatch.Receive()), L"the type library lacks the interface");
  HREFTYPE vtable_ref = 0;
  if (SUCCEEDED(infos.dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtable_ref)))
    CheckHr(infos.dispatch->GetRefTypeInfo(vtable_ref, infos.vtable.Receive()), L"the dual interface is incomplete");
  else
    infos.vtable = infos.dispatch;
  return infos;
}

class CModuleObject final : public IListingsModule, public ISupportErrorInfo {
 public:
  explicit CModuleObject(const BuildInfo& build) : build_(build), types_(LoadTypeInfos(build)), module_(build) {}
  // Only Release and a failed creation destroy the object.
  ~CModuleObject() = default;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == build_.iid)
      *object = static_cast<IListingsModule*>(this);
    else if (iid == IID_ISupportErrorInfo)
      *object = static_cast<ISupportErrorInfo*>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
  }

  // IDispatch, from the type library.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    *info = ComPtr<ITypeInfo>(types_.dispatch).Release();
    return S_OK;
  }
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return DispGetIDsOfNames(types_.vtable.get(), names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* arg_error) override {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return types_.vtable->Invoke(static_cast<IListingsModule*>(this), id, flags, params, result, exception, arg_error);
  }

  // ISupportErrorInfo
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override { return iid == build_.iid ? S_OK : S_FALSE; }

  // The module's interface.
  STDMETHODIMP InitInstance(BSTR useragent, BSTR proxy, LONG con_tout, LONG recv_tout, LONG send_tout,
                            VARIANT_BOOL* install, VARIANT_BOOL* result) override {
    return Answer(L"InitInstance", result, [&] {
      bool installing = install && *install != VARIANT_FALSE;
      return Bool(
          module_.InitInstance(ToWString(useragent), ToWString(proxy), con_tout, recv_tout, send_tout, installing));
    });
  }
  STDMETHODIMP ExitInstance() override {
    return ComEdge(build_, L"ExitInstance", [&] { module_.ExitInstance(); });
  }
  STDMETHODIMP Get_SourceName(BSTR* result) override {
    return Answer(L"Get_SourceName", result, [&] { return ToBstr(module_.Get_SourceName()); });
  }
  // `source_name` plays no part and is left as the caller gave it.
  STDMETHODIMP Get_CategoryNum(BSTR*, SHORT* result) override {
    return Answer(L"Get_CategoryNum", result, [&] { return module_.Get_CategoryNum(); });
  }
  STDMETHODIMP Get_CategoryName(SHORT category, BSTR* result) override {
    return Answer(L"Get_CategoryName", result, [&] { return ToBstr(module_.Get_CategoryName(category)); });
  }
  STDMETHODIMP Get_CategoryNames(SAFEARRAY** result) override {
    return Answer(L"Get_CategoryNames", result, [&] { return ToArray(module_.Get_CategoryNames(), 0); });
  }
  STDMETHODIMP Make_NewsList(SHORT category, VARIANT_BOOL* result) override {
    return Answer(L"Make_NewsList", result, [&] { return Bool(module_.Make_NewsList(category)); });
  }
  STDMETHODIMP Get_NewsNum(SHORT category, LONG* result) override {
    return Answer(L"Get_NewsNum", result, [&] { return static_cast<LONG>(module_.Get_NewsNum(category)); });
  }
  STDMETHODIMP Get_NewsList(SHORT category, SAFEARRAY** result) override {
    return Answer(L"Get_NewsList", result, [&]() -> SAFEARRAY* {
      std::vector<std::wstring> lines = module_.Get_NewsList(category);
      return lines.empty() ? nullptr : ToArray(lines, 1);
    });
  }
  STDMETHODIMP Get_Contents(SHORT category, LONG idx, BSTR* result) override {
    return Answer(L"Get_Contents", result, [&] { return ToBstr(module_.Get_Contents(category, idx)); });
  }
  STDMETHODIMP Get_URL(SHORT category, LONG idx, BSTR* result) override {
    return Answer(L"Get_URL", result, [&] { return ToBstr(module_.Get_URL(category, idx)); });
  }
  STDMETHODIMP Get_Title(SHORT category, LONG idx, BSTR* result) override {
    return Answer(L"Get_Title", result, [&] { return ToBstr(module_.Get_Title(category, idx)); });
  }
  STDMETHODIMP Get_Date(SHORT category, LONG idx, BSTR* result) override {
    return Answer(L"Get_Date", result, [&] { return ToBstr(module_.Get_Date(category, idx)); });
  }
  STDMETHODIMP Get_Option(SAFEARRAY** result) override {
    return Answer(L"Get_Option", result, [&] { return ToArray(module_.Get_Option(), 0); });
  }

 private:
  static VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

  // Runs `body` inside the error boundary and stores what it answers in
  // `*result`, which holds the empty value of its type on failure. `body`
  // makes its answer as the last step, so a failure leaks nothing.
  template <class T, class F>
  HRESULT Answer(const wchar_t* method, T* result, F&& body) noexcept {
    if (!result) return E_POINTER;
    *result = T();
    return ComEdge(build_, method, [&] { *result = body(); });
  }

  LiveObject live_;
  LONG refs_ = 1;
  const BuildInfo& build_;
  TypeInfos types_;
  CModule module_;
};

class CClassFactory final : public IClassFactory {
 public:
  explicit CClassFactory(const BuildInfo& build) : build_(build) {}

  // The factory is a static object of the DLL: it does not count itself,
  // only the server locks keep the DLL loaded.
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return ComEdge(build_, L"CreateInstance", [&] {
      // The object starts with one reference, which the query adds to and
      // the release below gives back; on a failed query it frees the object.
      auto created = std::make_unique<CModuleObject>(build_);
      IListingsModule* object_itself = created.release();
      HRESULT hr = object_itself->QueryInterface(iid, object);
      object_itself->Release();
      CheckHr(hr, L"the module object does not have the interface asked for");
    });
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock)
      InterlockedIncrement(&g_server_locks);
    else
      InterlockedDecrement(&g_server_locks);
    return S_OK;
  }

 private:
  const BuildInfo& build_;
};

// ---- Registration ----

class RegKey {
 public:
  RegKey() = default;
  ~RegKey() {
    if (key_) RegCloseKey(key_);
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  HKEY* Receive() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

void SetRegString(const std::wstring& subkey, const wchar_t* name, const std::wstring& value) {
  RegKey key;
  LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, key.Receive(), nullptr);
  if (status == ERROR_SUCCESS)
    status = RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS)
    throw Error(HRESULT_FROM_WIN32(status), L"HKEY_CLASSES_ROOT\\" + subkey + L" cannot be written");
}

void DeleteRegTree(const std::wstring& subkey) {
  LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, subkey.c_str());
  if (status == ERROR_SUCCESS) status = RegDeleteKeyW(HKEY_CLASSES_ROOT, subkey.c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    throw Error(HRESULT_FROM_WIN32(status), L"HKEY_CLASSES_ROOT\\" + subkey + L" cannot be removed");
}

std::wstring GuidText(const GUID& guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

constexpr SYSKIND kSysKind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;

}  // namespace

void SetServerInstance(HINSTANCE instance) { g_instance = instance; }

HRESULT ServerGetClassObject(const BuildInfo& build, REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != build.clsid) return CLASS_E_CLASSNOTAVAILABLE;
  static CClassFactory factory(build);
  return factory.QueryInterface(iid, object);
}

HRESULT ServerCanUnloadNow() {
  return LiveObjectCount() == 0 && InterlockedCompareExchange(&g_server_locks, 0, 0) == 0 ? S_OK : S_FALSE;
}

HRESULT ServerUnregister(const BuildInfo& build, HINSTANCE) {
  HRESULT hr = ComEdge(build, L"DllUnregisterServer", [&] {
    // Unregistering what is not registered succeeds and changes nothing.
    ComPtr<ITypeLib> registered;
    if (SUCCEEDED(LoadRegTypeLib(build.libid, 1, 0, 0, registered.Receive()))) {
      registered.reset();
      CheckHr(UnRegisterTypeLib(build.libid, 1, 0, 0, kSysKind), L"the type library cannot be unregistered");
    }
    DeleteRegTree(L"CLSID\\" + GuidText(build.clsid));
    DeleteRegTree(build.prog_id);
  });
  return SUCCEEDED(hr) ? S_OK : SELFREG_E_CLASS;
}

HRESULT ServerRegister(const BuildInfo& build, HINSTANCE instance) {
  HRESULT hr = ComEdge(build, L"DllRegisterServer", [&] {
    const std::wstring path = ModulePath(instance);
    const std::wstring clsid_key = L"CLSID\\" + GuidText(build.clsid);
    SetRegString(clsid_key, nullptr, build.class_name);
    SetRegString(clsid_key + L"\\InprocServer32", nullptr, path);
    SetRegString(clsid_key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
    SetRegString(clsid_key + L"\\ProgID", nullptr, build.prog_id);
    SetRegString(clsid_key + L"\\TypeLib", nullptr, GuidText(build.libid));
    SetRegString(build.prog_id, nullptr, build.class_name);
    SetRegString(std::wstring(build.prog_id) + L"\\CLSID", nullptr, GuidText(build.clsid));

    // RegisterTypeLib also registers the interface, for marshalling through
    // the type library.
    ComPtr<ITypeLib> library;
    CheckHr(LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.Receive()), L"the type library cannot be loaded");
    CheckHr(RegisterTypeLib(library.get(), const_cast<OLECHAR*>(path.c_str()), nullptr),
            L"the type library cannot be registered");
  });
  if (SUCCEEDED(hr)) return S_OK;
  ServerUnregister(build, instance);
  return SELFREG_E_CLASS;
}

}  // namespace qv
