// The module object: the build's creatable class, a thin COM shell over
// CModule that turns BSTRs, SAFEARRAYs and VARIANT_BOOLs into plain C++
// values and back. Everything build-specific comes from the build's
// BuildInfo.
#pragma once

#include <windows.h>

#include "module/build_info.h"

namespace qv {

// A new module object, queried for `iid`; the caller owns the reference.
// Throws when the object cannot be made (its type library is unreadable).
HRESULT CreateModuleObject(const BuildInfo& build, REFIID iid, void** object);

}  // namespace qv
