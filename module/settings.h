// CSettings: the option file of one module build, "option_" + module_name +
// ".ini" in the current folder, one line ";" + LocalCode + ";" + AreaName in
// the ANSI code page. Reading never fails: a missing or unusable file gives
// way to the family's default line, a short one is completed from it, and
// either is written back where that succeeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class CSettings {
 public:
  explicit CSettings(std::wstring default_option_line);

  // Forms the file name, reads the first line, completes and rewrites the
  // file when needed. Afterwards Values holds exactly three fields.
  void InitInstance(const std::wstring& module_name);
  // Stores field 1 or 2 and rewrites the file; other indices do nothing.
  // Throws qv::Error when the file cannot be written, or when the line
  // cannot be written in the ANSI code page without loss (the file is then
  // left as it was).
  void Set_(int16_t idx, const std::wstring& Value);
  // Field 1 (LocalCode) or 2 (AreaName); "" for every other index.
  std::wstring Get_(int16_t idx) const;

  const std::wstring& FileName() const { return OptionFileName; }

 private:
  void Save();

  std::vector<std::wstring> Values;
  std::wstring OptionFileName;
  std::wstring DefaultLine;
};

}  // namespace qv
