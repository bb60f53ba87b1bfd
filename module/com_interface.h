// The module's dual interface as C++ sees it: the same fourteen methods, in
// the same slots, as the type library's "_" + class name interface, which
// has a different name and identifier in every build. The layout is what
// matters; hosts and tests call through this declaration with the build's
// interface identifier.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace qv {

struct IListingsModule : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE InitInstance(BSTR useragent, BSTR proxy, LONG con_tout, LONG recv_tout,
                                                 LONG send_tout, VARIANT_BOOL* install, VARIANT_BOOL* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExitInstance() = 0;
  virtual HRESULT STDMETHODCALLTYPE Get_SourceName(BSTR* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Get_CategoryNum(BSTR* source_name, SHORT* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Get_CategoryName(SHORT category, BSTR* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Get_CategoryNames(SAFEARRAY** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Make_NewsList(SHORT category, VARIANT_BOOL* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Get_NewsNum(SHORT category, LONG* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Get_NewsList(SHORT category, SAFEARRAY** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Get_Contents(SHORT category, LONG idx, BSTR* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Get_URL(SHORT category, LONG idx, BSTR* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Get_Title(SHORT category, LONG idx, BSTR* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Get_Date(SHORT category, LONG idx, BSTR* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Get_Option(SAFEARRAY** result) = 0;
};

}  // namespace qv
