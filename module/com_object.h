// The COM side of a module: the module object (the build's creatable class,
// a thin shell over CModule), its class factory and the in-process server's
// entry points. Everything build-specific comes from the build's BuildInfo.
#pragma once

#include <windows.h>

#include "module/build_info.h"

namespace qv {

// The four exports of an in-process server, for the build's DLL to forward
// to. `instance` is the DLL's own module handle.
HRESULT ServerGetClassObject(const BuildInfo& build, REFCLSID clsid, REFIID iid, void** object);
HRESULT ServerCanUnloadNow();
HRESULT ServerRegister(const BuildInfo& build, HINSTANCE instance);
HRESULT ServerUnregister(const BuildInfo& build, HINSTANCE instance);

// Remembers the DLL's module handle (from DllMain) for the objects' type
// information.
void SetServerInstance(HINSTANCE instance);

}  // namespace qv
