// The one error boundary between the module's C++ code and its COM callers.
// Inside, code throws qv::Error (or lets std::bad_alloc through); every COM
// method runs its body through ComEdge, which turns an exception into a
// failing HRESULT and error information whose description names the method
// and what failed. No exception crosses it.
#pragma once

#include <windows.h>

#include <exception>
#include <new>
#include <string>

#include "core/error.h"
#include "module/build_info.h"

namespace qv {

// Sets the thread's error information (source: the build's ProgID,
// description: "method: what") and answers a failing HRESULT (E_FAIL when
// `hr` is not one). Never throws.
HRESULT ReportError(const BuildInfo& build, HRESULT hr, const wchar_t* method, const std::wstring* what,
                    const char* narrow_what = nullptr) noexcept;

template <class F>
HRESULT ComEdge(const BuildInfo& build, const wchar_t* method, F&& body) noexcept {
  try {
    body();
    return S_OK;
  } catch (const Error& e) {
    return ReportError(build, e.hr(), method, &e.description());
  } catch (const std::bad_alloc&) {
    return ReportError(build, E_OUTOFMEMORY, method, nullptr, "out of memory");
  } catch (const std::exception& e) {
    return ReportError(build, E_FAIL, method, nullptr, e.what());
  } catch (...) {
    return ReportError(build, E_UNEXPECTED, method, nullptr, "unexpected failure");
  }
}

}  // namespace qv
