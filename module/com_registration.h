// Self-registration of a module DLL: its class under CLSID and ProgID, and
// its type library. Unregistration removes exactly that.
#pragma once

#include <windows.h>

#include "module/build_info.h"

namespace qv {

// The exports DllRegisterServer and DllUnregisterServer forward here.
// `instance` is the DLL's own module handle.
HRESULT ServerRegister(const BuildInfo& build, HINSTANCE instance);
HRESULT ServerUnregister(const BuildInfo& build, HINSTANCE instance);

}  // namespace qv
