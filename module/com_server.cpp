/*
 * Serves the module's one class through a static class factory whose AddRef and Release count
 * nothing, so whether the DLL may unload rests on two counters: live objects and server locks.
 * ServerGetClassObject hands the factory out only for the build's CLSID. ServerCanUnloadNow
 * answers S_OK only when both counters read zero.
 */
#include "module/com_server.h"

#include <objbase.h>

#include <string>

#include "core/error.h"
#include "module/com_edge.h"
#include "module/com_object.h"
#include "module/live_objects.h"

namespace qv {
namespace {

HINSTANCE g_instance = nullptr;
LONG g_server_locks = 0;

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
    // The out pointer is cleared first, so the aggregation refusal and every failure after it
    // leave it null.
    if (outer) return CLASS_E_NOAGGREGATION;
    return ComEdge(build_, L"CreateInstance", [&] {
      CheckHr(CreateModuleObject(build_, iid, object), L"the module object does not have the interface asked for");
    });
  }
  // An unlock without a lock before it is refused: a count below zero
  // would let the DLL unload while a later lock holds it.
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) {
      InterlockedIncrement(&g_server_locks);
      return S_OK;
    }
    // Compare-and-swap loop: with held 2, a lock taken meanwhile makes seen 3, and the loop
    // retries from 3; once the count reads 0 the loop stops and E_UNEXPECTED is returned.
    for (LONG held = InterlockedCompareExchange(&g_server_locks, 0, 0); held > 0;) {
      LONG seen = InterlockedCompareExchange(&g_server_locks, held - 1, held);
      if (seen == held) return S_OK;
      held = seen;
    }
    return E_UNEXPECTED;
  }

 private:
  const BuildInfo& build_;
};

}  // namespace

std::wstring ModulePath(HINSTANCE instance) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(instance, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) throw Error(HRESULT_FROM_WIN32(GetLastError()), L"the module's file name is unknown");
    // An n equal to the buffer size means the name was cut short: a 260-character buffer is
    // retried as 520, then 1040.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

void SetServerInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE ServerInstance() { return g_instance; }

HRESULT ServerGetClassObject(const BuildInfo& build, REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != build.clsid) return CLASS_E_CLASSNOTAVAILABLE;
  // Built on the first call only, and later calls reuse it with that first call's BuildInfo;
  // build_ is a reference, so that BuildInfo must outlive the factory.
  static CClassFactory factory(build);
  return factory.QueryInterface(iid, object);
}

HRESULT ServerCanUnloadNow() {
  return LiveObjectCount() == 0 && InterlockedCompareExchange(&g_server_locks, 0, 0) == 0 ? S_OK : S_FALSE;
}

}  // namespace qv
