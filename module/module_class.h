// The module class: what the host asks a module for, in plain C++. The COM
// object (module/com_object.*) is a thin shell over it that translates BSTRs,
// SAFEARRAYs and VARIANT_BOOLs; everything build-specific comes from the
// build's BuildInfo, so one source serves all six builds.
//
// Answers that are std::optional distinguish the module's own empty answer
// (nullopt, a null BSTR at the interface) from a text, which may be empty.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/analizer.h"
#include "module/build_info.h"
#include "module/settings.h"

namespace qv {

class CModule {
 public:
  explicit CModule(const BuildInfo& build);
  ~CModule();
  CModule(const CModule&) = delete;
  CModule& operator=(const CModule&) = delete;

  bool InitInstance(const std::wstring& useragent, const std::wstring& proxy, int32_t con_tout, int32_t recv_tout,
                    int32_t send_tout, bool install);
  void ExitInstance();
  std::wstring Get_SourceName() const;
  int16_t Get_CategoryNum() const { return build_.category_count; }
  std::optional<std::wstring> Get_CategoryName(int16_t category) const;
  std::vector<std::wstring> Get_CategoryNames() const;
  bool Make_NewsList(int16_t category);
  int32_t Get_NewsNum(int16_t category);
  // Empty when no programme is listed; the host then gets no array at all.
  std::vector<std::wstring> Get_NewsList(int16_t category);
  std::optional<std::wstring> Get_Contents(int16_t category, int32_t idx);
  std::optional<std::wstring> Get_URL(int16_t category, int32_t idx);
  std::optional<std::wstring> Get_Title(int16_t category, int32_t idx);
  std::optional<std::wstring> Get_Date(int16_t category, int32_t idx);
  std::vector<std::wstring> Get_Option() const;

  const BuildInfo& build() const { return build_; }

 private:
  bool InRange(int16_t category) const { return category >= 1 && category <= build_.category_count; }
  // The parser of an in-range category; throws qv::Error before the first
  // InitInstance, when there is none.
  CProgramAnalizer& Parser(int16_t category) const;
  void RequireInitialised(const wchar_t* what) const;

  const BuildInfo& build_;
  std::vector<std::wstring> CategoryNames;
  std::shared_ptr<CHttp> SharedHttp;
  std::shared_ptr<CRegExp> SharedRegExp;
  std::vector<std::shared_ptr<CProgramAnalizer>> Analyzers;  // Analyzers[0] is category 1
  std::unique_ptr<CSettings> ModuleSettings;
  std::wstring LocalCode;
};

}  // namespace qv
