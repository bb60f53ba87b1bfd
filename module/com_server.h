// The in-process server around the module object: its class factory, the
// DLL's lifetime (objects and server locks) and the DLL's module handle.
#pragma once

#include <windows.h>

#include <string>

#include "module/build_info.h"

namespace qv {

// The exports DllGetClassObject and DllCanUnloadNow forward here.
HRESULT ServerGetClassObject(const BuildInfo& build, REFCLSID clsid, REFIID iid, void** object);
HRESULT ServerCanUnloadNow();

// The DLL's own module handle, remembered from DllMain.
void SetServerInstance(HINSTANCE instance);
HINSTANCE ServerInstance();
// The full path of a loaded module.
std::wstring ModulePath(HINSTANCE instance);

}  // namespace qv
