#include "module/com_object.h"

#include <oleauto.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ole.h"
#include "module/com_edge.h"
#include "module/com_interface.h"
#include "module/com_server.h"
#include "module/live_objects.h"
#include "module/module_class.h"

namespace qv {
namespace {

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
  CheckHr(LoadTypeLibEx(ModulePath(ServerInstance()).c_str(), REGKIND_NONE, library.Receive()),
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
  // The system's dispatch helpers read the caller's arrays without looking
  // at them first, so a malformed call would fault inside them, in the
  // host's process: the arrays a call names are checked here.
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!ids) return E_POINTER;
    if (count > 0 && !names) return E_INVALIDARG;
    return DispGetIDsOfNames(types_.vtable.get(), names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* arg_error) override {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!params) return E_INVALIDARG;
    if ((params->cArgs > 0 && !params->rgvarg) || (params->cNamedArgs > 0 && !params->rgdispidNamedArgs))
      return E_INVALIDARG;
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

}  // namespace

HRESULT CreateModuleObject(const BuildInfo& build, REFIID iid, void** object) {
  // The object starts with one reference, which the query adds to and the
  // release below gives back; on a failed query it frees the object.
  IListingsModule* created = std::make_unique<CModuleObject>(build).release();
  HRESULT hr = created->QueryInterface(iid, object);
  created->Release();
  return hr;
}

}  // namespace qv
