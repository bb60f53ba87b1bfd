// The modules' one road to regular expressions: the system's RegExp
// component (ProgID "VBScript.RegExp"), driven late-bound through IDispatch.
// Patterns use the component's dialect; callers set the pattern before every
// Test, Execute or Replace and never rely on one left by another caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ole.h"

namespace qv {

struct RegMatch {
  std::wstring value;
  int32_t first_index = 0;  // 0-based, in UTF-16 units, as the component reports it
  int32_t length = 0;
  // sub_matches[i] is group i + 1; a group that took no part reads as "".
  std::vector<std::wstring> sub_matches;
};

// The matches of one Execute, fixed when made. Items are read from the
// component on demand, so taking item 0 of a long collection costs one item.
class RegMatches {
 public:
  RegMatches() = default;
  int32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  RegMatch operator[](int32_t i) const;

 private:
  friend class CRegExp;
  ComPtr<IDispatch> matches_;
  int32_t count_ = 0;
};

class CRegExp {
 public:
  // Creates the component; throws qv::Error when it cannot be created.
  // COM must be initialised on the calling thread.
  CRegExp();

  void SetPattern(const std::wstring& pattern);
  void SetGlobal(bool global);
  void SetIgnoreCase(bool ignore_case);
  const std::wstring& Pattern() const { return pattern_; }
  bool Global() const { return global_; }
  bool IgnoreCase() const { return ignore_case_; }

  bool Test(const std::wstring& text);
  RegMatches Execute(const std::wstring& text);
  // "$1" .. "$9" in the replacement stand for the groups' texts.
  std::wstring Replace(const std::wstring& text, const std::wstring& replacement);

 private:
  ComPtr<IDispatch> re_;
  std::wstring pattern_;
  bool global_ = false;
  bool ignore_case_ = false;
};

}  // namespace qv
