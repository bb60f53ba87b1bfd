#include "module/transport/nkf.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

#include "core/ansi.h"
#include "core/error.h"

namespace qv::modNkf32 {
namespace {

using SetNkfOptionFn = int(WINAPI*)(const char* option);
using NkfConvertFn = void(WINAPI*)(char* output, const char* input);

template <class Fn>
Fn Entry(HMODULE library, const char* name) {
  // Through void(*)(): the one function-pointer cast that no warning flags.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

struct Library {
  SetNkfOptionFn set_option = nullptr;
  NkfConvertFn convert = nullptr;
};

// Loaded once and kept for the life of the process: the module calls it for
// every page, and nothing here knows when the last call has been made. A
// failed load is tried again at the next call.
const Library& Nkf32() {
  static Library lib;
  if (lib.convert) return lib;
  HMODULE h = LoadLibraryA("Nkf32.dll");
  if (!h) throw Error(HRESULT_FROM_WIN32(GetLastError()), L"Nkf32.dll cannot be loaded");
  auto set_option = Entry<SetNkfOptionFn>(h, "SetNkfOption");
  auto convert = Entry<NkfConvertFn>(h, "NkfConvert");
  if (!set_option || !convert) {
    DWORD err = GetLastError();
    FreeLibrary(h);
    throw Error(HRESULT_FROM_WIN32(err), L"Nkf32.dll has no SetNkfOption or NkfConvert");
  }
  lib.set_option = set_option;
  lib.convert = convert;
  return lib;
}

size_t BytesPerInputByte(const std::wstring& option) {
  auto has = [&](wchar_t lower) {
    return std::any_of(option.begin(), option.end(), [&](wchar_t c) { return c == lower || c == lower - 32; });
  };
  if (has(L'j')) return 4;
  if (has(L'e') || has(L's')) return 2;
  return 1;
}

}  // namespace

int32_t ConvertByNkf(std::vector<uint8_t>& input, std::vector<uint8_t>& output, const std::wstring& option) {
  if (input.empty()) return 0;
  if (input.back() != 0) input.push_back(0);
  size_t n = input.size();
  size_t per_byte = BytesPerInputByte(option);
  if (n > (std::numeric_limits<size_t>::max() - 1) / per_byte) throw std::bad_alloc();
  const Library& nkf = Nkf32();
  std::string ansi_option = ToAnsi(option);
  nkf.set_option(ansi_option.c_str());
  output.assign(per_byte * n + 1, 0);
  nkf.convert(reinterpret_cast<char*>(output.data()), reinterpret_cast<const char*>(input.data()));
  return TrimAtNul(output);
}

int32_t TrimAtNul(std::vector<uint8_t>& bytes) {
  auto zero = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  bytes.erase(zero, bytes.end());
  return static_cast<int32_t>(bytes.size());
}

}  // namespace qv::modNkf32
