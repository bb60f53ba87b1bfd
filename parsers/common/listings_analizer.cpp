/*
 * Shared steps of the listings parsers: Reset installs the HTTP client, category and RegExp object
 * and empties the programme table. InitInstance then fetches the RequestUrl page, ParsePage takes
 * a page given to it, and both hand PageText to the family's ParseFetchedPage.
 */
#include "parsers/common/listings_analizer.h"

#include <windows.h>

#include <utility>

#include "core/error.h"
#include "module/transport/http.h"

namespace qv::listings {

CRegExp& CListingsAnalizer::Reg() {
  if (!SharedRegExp) throw Error(E_POINTER, L"the parser has no regular-expression object");
  return *SharedRegExp;
}

CHttp& CListingsAnalizer::Http() {
  if (!SharedHttp) throw Error(E_POINTER, L"the parser has no HTTP client");
  return *SharedHttp;
}

// Both entry paths run this first, so nothing from an earlier page stays in the table.
void CListingsAnalizer::Reset(const std::shared_ptr<CHttp>& http, int16_t category,
                              const std::shared_ptr<CRegExp>& reg) {
  SharedHttp = http;
  Category = category;
  SharedRegExp = reg;
  Table.Clear();
}

bool CListingsAnalizer::InitInstance(const std::shared_ptr<CHttp>& http, std::wstring local_code, int16_t category,
                                     const std::shared_ptr<CRegExp>& reg) {
  Reset(http, category, reg);
  // This comes after Reset, so a family's RequestUrl reads this call's Category.
  const std::wstring url = RequestUrl(local_code);
  // An empty option asks for a fresh download; Get_ sets it to the
  // conversion it used, which is of no further interest here.
  std::wstring nkf_option;
  // Http() throws E_POINTER here when `http` was null, before any request is made.
  PageText = Http().Get_(url, nkf_option);
  return ParseFetchedPage();
}

bool CListingsAnalizer::ParsePage(std::wstring page, int16_t category, const std::shared_ptr<CRegExp>& reg) {
  // With no HTTP client, any Http() call from the family's steps throws instead of fetching.
  Reset(nullptr, category, reg);
  PageText = std::move(page);
  return ParseFetchedPage();
}

// These accessors only forward to Table.
int32_t CListingsAnalizer::Get_ProgramNum() { return Table.Get_ProgramNum(); }

std::vector<std::wstring> CListingsAnalizer::Get_ProgramLists() { return Table.Get_ProgramLists(); }

std::wstring CListingsAnalizer::Get_ProgramList(int32_t idx) { return Table.Get_ProgramList(idx); }

std::wstring CListingsAnalizer::Get_ProgramParam(int32_t idx, int16_t param_idx) {
  return Table.Get_ProgramParam(idx, param_idx);
}

}  // namespace qv::listings
