// Nkf32.dll's exports. Callers set the option text first, then hand over an
// output buffer and a zero-terminated input; no length is passed, so the
// room the caller made is known only by the convention the option implies:
// (input length + 1) times 4 for "j", times 2 for "e" or "s", times 1
// otherwise, plus one. Output never goes past that.
//
// Both exports are __stdcall, the convention of a Declare statement. The
// option is kept per process; callers are single-threaded.
#include <windows.h>

#include <cstring>

#include "platform/nkf32/convert.h"

namespace {
qv::nkf::OutputForm g_form;
}

extern "C" int WINAPI SetNkfOption(const char* option) {
  g_form = qv::nkf::ParseOption(option);
  return 0;
}

extern "C" void WINAPI NkfConvert(char* output, const char* input) {
  if (!output) return;
  if (!input) {
    *output = '\0';
    return;
  }
  size_t n = std::strlen(input);
  try {
    qv::nkf::Convert(reinterpret_cast<const uint8_t*>(input), n, g_form, output, g_form.room_per_byte * (n + 1));
  } catch (...) {
    // Nothing may leave a C export: out of memory gives an empty text.
    *output = '\0';
  }
}
