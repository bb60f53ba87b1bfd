// What every qvhost command gets: the host's settings and its arguments,
// and the one way it prints.
#pragma once

#include <string>
#include <vector>

namespace qvhost {

struct Host {
  std::wstring proxy;  // "" = the system's settings, as a host would pass
  std::vector<std::wstring> args;
};

// Writes text to stdout as UTF-8.
void Print(const std::wstring& text);

// The module commands (module_host.cpp).
int RegisterModule(const Host& host);
int UnregisterModule(const Host& host);
int ShowModule(const Host& host);
int ListCategory(const Host& host);

}  // namespace qvhost
