// Owner of one WinInet handle: closed once, on destruction or reset().
#pragma once

#include <windows.h>
#include <wininet.h>

#include "core/unique_handle.h"

namespace qv {

struct InternetHandleTraits {
  using pointer = HINTERNET;
  static pointer none() { return nullptr; }
  static void close(pointer h) { InternetCloseHandle(h); }
};
using InternetHandle = UniqueHandle<InternetHandleTraits>;

}  // namespace qv
