/*
 * Answers the host's queries for one build after InitInstance has made the option settings, the
 * category names, one parser per category and the HTTP and regular-expression objects the parsers
 * share. Category queries check the range, then reach the parser through Parser; item queries take
 * a 1-based index checked against the parser's programme count. ExitInstance drops only the shared
 * objects, so the parsers keep their lists, but a new fetch needs another InitInstance.
 */
#include "module/module_class.h"

#include "core/error.h"
#include "core/regexp.h"
#include "core/split.h"
#include "module/live_objects.h"
#include "module/transport/http.h"

namespace qv {
namespace {

// Up to three fetches, one right after the other: a failed download is
// usually a passing hiccup, and the host blocks for at most three time-outs.
constexpr int kFetchAttempts = 3;
constexpr int16_t kStartTimeField = 2;
const wchar_t kOptionList[] = L",0,1";

}  // namespace

CModule::CModule(const BuildInfo& build) : build_(build) {}
CModule::~CModule() = default;

void CModule::RequireInitialised(const wchar_t* what) const {
  if (!ModuleSettings) throw Error(E_UNEXPECTED, std::wstring(what) + L" need InitInstance first");
}

CProgramAnalizer& CModule::Parser(int16_t category) const {
  if (Analyzers.empty()) throw Error(E_UNEXPECTED, L"the parsers need InitInstance first");
  // The category is already in 1..category_count; this size test covers a build listing fewer
  // names than categories. Category 3 uses Analyzers[2].
  if (static_cast<size_t>(category) > Analyzers.size() || !Analyzers[category - 1])
    throw Error(E_UNEXPECTED, L"no parser for category " + std::to_wstring(category));
  return *Analyzers[category - 1];
}

bool CModule::InitInstance(const std::wstring& useragent, const std::wstring& proxy, int32_t con_tout,
                           int32_t recv_tout, int32_t send_tout, bool install) {
  // Drops the shared objects of an earlier initialisation; with install set, nothing is made again
  // and false is returned.
  ExitInstance();
  if (install) return false;

  // The settings are made once and kept; each initialisation rereads the option file, and field 1
  // becomes the LocalCode every fetch gets.
  if (!ModuleSettings) ModuleSettings = std::make_unique<CSettings>(build_.default_option_line);
  ModuleSettings->InitInstance(build_.settings_key);
  LocalCode = ModuleSettings->Get_(1);

  CategoryNames = SplitText(build_.category_list, L',');
  Analyzers.clear();
  // CategoryNames[0] is no category: four names give three parsers, and category c uses
  // Analyzers[c-1] with CategoryNames[c].
  Analyzers.resize(CategoryNames.size() - 1);

  // Counted keeps these in the DLL's live count for as long as the module or any parser holds
  // them.
  SharedHttp = Counted(std::make_shared<CHttp>());
  SharedRegExp = Counted(std::make_shared<CRegExp>());
  for (auto& parser : Analyzers) parser = Counted(build_.make_analizer());

  SharedHttp->InitInstance(useragent, proxy, con_tout, recv_tout, send_tout);
  SharedRegExp->SetGlobal(true);
  SharedRegExp->SetIgnoreCase(true);
  return true;
}

void CModule::ExitInstance() {
  SharedHttp.reset();
  SharedRegExp.reset();
}

std::wstring CModule::Get_SourceName() const {
  RequireInitialised(L"the option settings");
  return std::wstring(build_.source_display_name) + L"(" + ModuleSettings->Get_(2) + L")";
}

std::optional<std::wstring> CModule::Get_CategoryName(int16_t category) const {
  if (!InRange(category)) return std::nullopt;
  if (static_cast<size_t>(category) >= CategoryNames.size())
    throw Error(E_UNEXPECTED, L"the category names need InitInstance first");
  return CategoryNames[category];
}

std::vector<std::wstring> CModule::Get_CategoryNames() const {
  if (CategoryNames.empty()) throw Error(E_UNEXPECTED, L"the category names need InitInstance first");
  return CategoryNames;
}

bool CModule::Make_NewsList(int16_t category) {
  if (!InRange(category)) return false;
  CProgramAnalizer& parser = Parser(category);
  // A parser that already lists programmes is not fetched again; true is returned even when all
  // three attempts fail.
  if (parser.Get_ProgramNum() >= 1) return true;
  if (!SharedHttp || !SharedRegExp) throw Error(E_UNEXPECTED, L"fetching after ExitInstance needs InitInstance first");
  for (int attempt = 0; attempt < kFetchAttempts; ++attempt)
    if (parser.InitInstance(SharedHttp, LocalCode, category, SharedRegExp)) break;
  return true;
}

int32_t CModule::Get_NewsNum(int16_t category) {
  if (!InRange(category)) return 0;
  return Parser(category).Get_ProgramNum();
}

std::vector<std::wstring> CModule::Get_NewsList(int16_t category) {
  if (!InRange(category)) return {};
  return Parser(category).Get_ProgramLists();
}

std::optional<std::wstring> CModule::Get_Contents(int16_t category, int32_t idx) {
  if (!InRange(category)) return std::nullopt;
  CProgramAnalizer& parser = Parser(category);
  // Five programmes allow idx 1 to 5; 0 or 6 gives nullopt.
  if (idx > parser.Get_ProgramNum() || idx < 1) return std::nullopt;
  return parser.Get_ProgramText(idx);
}

std::optional<std::wstring> CModule::Get_URL(int16_t category, int32_t idx) {
  if (!InRange(category)) return std::nullopt;
  if (idx > Parser(category).Get_ProgramNum() || idx < 1) return std::nullopt;
  // A valid index answers an empty text, which the host can tell apart from the nullopt of a bad
  // one.
  return std::wstring();
}

std::optional<std::wstring> CModule::Get_Title(int16_t category, int32_t idx) {
  if (!InRange(category)) return std::nullopt;
  CProgramAnalizer& parser = Parser(category);
  if (idx > parser.Get_ProgramNum() || idx < 1) return std::nullopt;
  return parser.Get_ProgramList(idx);
}

std::optional<std::wstring> CModule::Get_Date(int16_t category, int32_t idx) {
  if (!InRange(category)) return std::nullopt;
  return Parser(category).Get_ProgramParam(idx, kStartTimeField);
}

// Needs no initialisation: the list is a constant.
std::vector<std::wstring> CModule::Get_Option() const { return SplitText(kOptionList, L','); }

}  // namespace qv
