#include "module/settings.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "core/ansi.h"
#include "core/error.h"
#include "core/split.h"
#include "core/unique_handle.h"

namespace qv {
namespace {

constexpr size_t kFieldCount = 3;

// The first line of the file, without its line end; "" when the file cannot
// be opened or read. CR LF, a lone CR and a lone LF all end the line. The
// bytes are cut before decoding: CR and LF never occur inside a Shift_JIS
// character.
std::wstring ReadFirstLine(const std::wstring& name) {
  FileHandle file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::wstring();
  std::string line;
  char chunk[512];
  DWORD got = 0;
  for (;;) {
    if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return std::wstring();
    if (got == 0) break;
    // Only the new chunk is searched: the line before it holds no line end.
    const char* end = std::find_if(chunk, chunk + got, [](char c) { return c == '\r' || c == '\n'; });
    line.append(chunk, static_cast<size_t>(end - chunk));
    if (end != chunk + got) break;
  }
  return FromAnsi(reinterpret_cast<const uint8_t*>(line.data()), line.size());
}

}  // namespace

CSettings::CSettings(std::wstring default_option_line) : DefaultLine(std::move(default_option_line)) {}

void CSettings::InitInstance(const std::wstring& module_name) {
  OptionFileName = L"option_" + module_name + L".ini";
  const std::vector<std::wstring> defaults = SplitText(DefaultLine, L';');

  // Every error of reading and writing is swallowed: the fields in memory
  // stand whatever happens to the file, and the next initialisation reads
  // it again.
  auto save_quietly = [this] {
    try {
      Save();
    } catch (...) {
    }
  };

  if (GetFileAttributesW(OptionFileName.c_str()) == INVALID_FILE_ATTRIBUTES) {
    Values = defaults;
    save_quietly();
    return;
  }
  std::wstring line;
  try {
    line = ReadFirstLine(OptionFileName);
  } catch (...) {
  }
  Values = line.empty() ? std::vector<std::wstring>() : SplitText(line, L';');
  if (Values.empty() || Values.size() > kFieldCount) {
    Values = defaults;
    save_quietly();
    return;
  }
  if (Values.size() == kFieldCount) return;
  for (size_t i = Values.size(); i < kFieldCount; ++i) Values.push_back(defaults[i]);
  save_quietly();
}

void CSettings::Set_(int16_t idx, const std::wstring& Value) {
  if (idx != 1 && idx != 2) return;
  Values.resize(kFieldCount);
  Values[idx] = Value;
  Save();
}

std::wstring CSettings::Get_(int16_t idx) const {
  if ((idx != 1 && idx != 2) || static_cast<size_t>(idx) >= Values.size()) return std::wstring();
  return Values[idx];
}

// Writes the line without a line end, byte for byte as the setup tool
// writes it, so a file reads the same whoever wrote it last.
void CSettings::Save() {
  const std::wstring text = L";" + Values[1] + L";" + Values[2];
  const std::string bytes = ToAnsi(text);
  // A field the ANSI code page cannot hold would come back as another text:
  // the file keeps what it holds, and the fields in memory stand.
  if (FromAnsi(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) != text)
    throw Error(HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION),
                L"the option line cannot be written in the ANSI code page");
  FileHandle file(
      CreateFileW(OptionFileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file)
    throw Error(HRESULT_FROM_WIN32(GetLastError()), L"the option file " + OptionFileName + L" cannot be created");
  DWORD put = 0;
  if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) || put != bytes.size())
    throw Error(HRESULT_FROM_WIN32(GetLastError()), L"the option file " + OptionFileName + L" cannot be written");
}

}  // namespace qv
