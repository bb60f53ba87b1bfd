// The module's one error type. Code below the COM edge throws it (or lets
// std::bad_alloc through) for a failure that must reach the host as a failing
// call; the COM edge turns it into an HRESULT with error information. Nothing
// else in the code deals in HRESULTs.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

namespace qv {

class Error : public std::runtime_error {
 public:
  Error(HRESULT hr, std::wstring description)
      : std::runtime_error(Narrow(description)), hr_(hr), description_(std::move(description)) {}
  HRESULT hr() const { return hr_; }
  const std::wstring& description() const { return description_; }

 private:
  static std::string Narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return s;
  }
  HRESULT hr_;
  std::wstring description_;
};

// Throws qv::Error when hr is a failure; `what` names the operation.
inline void CheckHr(HRESULT hr, const wchar_t* what) {
  if (FAILED(hr)) throw Error(hr, what);
}

}  // namespace qv
