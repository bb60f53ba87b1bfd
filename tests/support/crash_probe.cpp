// Crashes on purpose, to show that a crash under Wine ends the process at
// once with a failing status instead of waiting in a debugger. "child" makes
// it start a crashing copy of itself and end with that copy's status, as a
// test ends after a program it started.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/unique_handle.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "child") == 0) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(self, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 2;
    qv::KernelHandle process(pi.hProcess), thread(pi.hThread);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    std::printf("child ended with status %08lX\n", static_cast<unsigned long>(code));
    return static_cast<int>(code);
  }
  // A page reserved and never committed: writing there is a page fault on
  // every build (Wine may have memory at address 0).
  auto* nowhere = static_cast<volatile int*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));
  *nowhere = 1;
  return 0;
}
