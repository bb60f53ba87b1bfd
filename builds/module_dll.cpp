// The one source of all six module DLLs: the build's data (build_row.h,
// generated from the build table) and the four exports of an in-process COM
// server, which hand over to the module's COM shell.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include "build_row.h"
#include "module/build_info.h"
#include "module/com_registration.h"
#include "module/com_server.h"

namespace {

const qv::BuildInfo kBuild = {
    QV_CLASS_NAME,          QV_PROG_ID,    QV_SETTINGS_KEY, QV_CATEGORY_LIST, QV_CATEGORY_COUNT, QV_DEFAULT_OPTION_LINE,
    QV_SOURCE_DISPLAY_NAME, QV_CLSID_INIT, QV_IID_INIT,     QV_LIBID_INIT,    &QV_MAKE_ANALIZER,
};

HINSTANCE g_instance = nullptr;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    qv::SetServerInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
  return qv::ServerGetClassObject(kBuild, clsid, iid, object);
}
// S_OK once every object of the DLL is gone: the module objects and all they
// shared with their parsers (see module/live_objects.h).
STDAPI DllCanUnloadNow() { return qv::ServerCanUnloadNow(); }
STDAPI DllRegisterServer() { return qv::ServerRegister(kBuild, g_instance); }
STDAPI DllUnregisterServer() { return qv::ServerUnregister(kBuild, g_instance); }
