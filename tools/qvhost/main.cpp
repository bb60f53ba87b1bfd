// qvhost: a console stand-in for the news-reading host.
//
//   qvhost [--proxy HOST:PORT] COMMAND ARGS...
//
// Each command is a row of kCommands; text goes to stdout as UTF-8.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/ole.h"
#include "module/transport/http.h"
#include "tools/qvhost/host.h"

namespace qvhost {

void Print(const std::wstring& text) {
  // A zero length would make WideCharToMultiByte fail, so empty text returns before the sizing
  // call.
  if (text.empty()) return;
  // The first call with no buffer returns the byte count, and the second fills a buffer of exactly
  // that size.
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
  // The bytes go to stdout as they are, so a console shows them correctly only if it reads UTF-8.
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

}  // namespace qvhost

namespace {

using qvhost::Host;
using qvhost::Print;

// fetch URL [LINES]: the page as a parser gets it from Get_, first LINES
// lines (20 by default).
int Fetch(const Host& host) {
  // Returning 2 makes main print the usage lines.
  if (host.args.empty()) return 2;
  // A LINES that is not a number makes std::stoul throw. main catches it as std::exception, prints
  // the message and returns 1.
  size_t lines = host.args.size() > 1 ? std::stoul(host.args[1]) : 20;
  qv::CHttp http;
  http.InitInstance(L"qvhost/1.0", host.proxy, 10000, 10000, 10000);
  std::wstring option;
  std::wstring text = http.Get_(host.args[0], option);
  Print(L"GET " + host.args[0] + L": " + std::to_wstring(text.size()) + L" characters\n");
  size_t at = 0;
  for (size_t i = 0; i < lines && at < text.size(); ++i) {
    size_t eol = text.find(L'\n', at);
    if (eol == std::wstring::npos) eol = text.size();
    Print(L"  | " + text.substr(at, eol - at) + L"\n");
    // at moves past the newline. A last line without one sets at past the end, which ends the
    // loop.
    at = eol + 1;
  }
  // An empty page gives exit code 1, so scripts can tell a failed fetch from an empty print.
  return text.empty() ? 1 : 0;
}

struct Command {
  const wchar_t* name;
  const wchar_t* usage;
  int (*run)(const Host&);
};

const Command kCommands[] = {
    {L"fetch", L"fetch URL [LINES]   the page's decoded text head", Fetch},
    {L"register", L"register DLL...     regsvr32 /s on each module file", qvhost::RegisterModule},
    {L"unregister", L"unregister DLL...   regsvr32 /u /s on each module file", qvhost::UnregisterModule},
    {L"module", L"module PROGID       source name, categories and options", qvhost::ShowModule},
    {L"list", L"list PROGID CATEGORY [ITEMS [TITLES]]  Make_NewsList, TITLES title lines, ITEMS items' texts",
     qvhost::ListCategory},
};

int Usage() {
  Print(L"usage: qvhost [--proxy HOST:PORT] COMMAND ARGS...\n");
  // The table order is also the order of the usage lines.
  for (const Command& c : kCommands) Print(std::wstring(L"  ") + c.usage + L"\n");
  return 2;
}

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  // argv[0], the program's own path, is skipped. The strings are copied before LocalFree releases
  // the array CommandLineToArgvW allocated.
  std::vector<std::wstring> args(argv + 1, argv + argc);
  LocalFree(argv);
  Host host;
  size_t i = 0;
  // --proxy is recognized only in first place and only with a value after it. Otherwise it is
  // taken as the command name and ends in Usage.
  if (i + 1 < args.size() && args[i] == L"--proxy") host.proxy = args[i + 1], i += 2;
  if (i >= args.size()) return Usage();
  std::wstring name = args[i];
  host.args.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
  // COM is initialized once here, before any command runs, and stays for the whole run.
  qv::ScopedCoInit com;
  for (const Command& c : kCommands) {
    if (name != c.name) continue;
    try {
      int rc = c.run(host);
      // On 2 the usage lines follow the command's own output, and 2 is still the exit code.
      if (rc == 2) Usage();
      std::fflush(stdout);
      return rc;
    } catch (const qv::Error& e) {
      Print(L"error: " + e.description() + L"\n");
    } catch (const std::exception& e) {
      std::printf("error: %s\n", e.what());
    }
    // Either kind of exception prints one error line and ends with exit code 1.
    return 1;
  }
  // An unknown command name prints the usage and returns 2.
  return Usage();
}
