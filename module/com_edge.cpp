/*
 * Records the thread's error information for a failed COM call: the method name, then the wide and
 * narrow descriptions, under the build's interface and ProgID. A failing HRESULT is answered even
 * when no description can be made.
 */
#include "module/com_edge.h"

#include <oleauto.h>

#include "core/ole.h"

namespace qv {

HRESULT ReportError(const BuildInfo& build, HRESULT hr, const wchar_t* method, const std::wstring* what,
                    const char* narrow_what) noexcept {
  if (SUCCEEDED(hr)) hr = E_FAIL;
  try {
    std::wstring description = method;
    description += L": ";
    if (what) description += *what;
    // Each byte becomes one UTF-16 unit, so only ASCII text reads as written.
    for (const char* c = narrow_what; c && *c; ++c) description.push_back(static_cast<unsigned char>(*c));

    ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.Receive()))) return hr;
    create->SetGUID(build.iid);
    create->SetSource(const_cast<LPOLESTR>(build.prog_id));
    create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    ComPtr<IErrorInfo> info = create.As<IErrorInfo>(IID_IErrorInfo);
    if (info) SetErrorInfo(0, info.get());
  } catch (...) {
    // Out of memory while describing the failure: the HRESULT alone must do.
  }
  return hr;
}

}  // namespace qv
