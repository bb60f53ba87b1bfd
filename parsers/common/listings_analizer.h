// What the parsers of both listings families share around their own page
// steps: the parse state (the page text, the category, the programme table,
// the shared RegExp and HTTP objects, the scan position), InitInstance's
// reset and fetch, the list accessors, and checked access to the shared
// objects. A family adds its request address, the steps that follow the
// download and its contents text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "module/analizer.h"
#include "parsers/common/listings.h"

namespace qv::listings {

class CListingsAnalizer : public CProgramAnalizer {
 public:
  // Clears earlier results, fetches the page of RequestUrl(local_code)
  // through `http` and runs the family's steps on it.
  bool InitInstance(const std::shared_ptr<CHttp>& http, std::wstring local_code, int16_t category,
                    const std::shared_ptr<CRegExp>& reg) final;
  int32_t Get_ProgramNum() final;
  std::wstring Get_ProgramList(int32_t idx) final;
  std::vector<std::wstring> Get_ProgramLists() final;
  std::wstring Get_ProgramParam(int32_t idx, int16_t param_idx) final;

  // InitInstance with the page already in hand in place of the fetch: the
  // same reset and the same steps. Tests and the benchmarks feed pages
  // through it.
  bool ParsePage(std::wstring page, int16_t category, const std::shared_ptr<CRegExp>& reg);
  // The request address for `local_code` and the category's broadcast day.
  virtual std::wstring RequestUrl(const std::wstring& local_code) = 0;

  // The parse state, read-only, for tests. Positions count from 1.
  const std::wstring& page_text() const { return PageText; }
  int32_t scan_pos() const { return ScanPos; }
  const ProgramTable& table() const { return Table; }

 protected:
  explicit CListingsAnalizer(FieldLayout layout) : Table(layout) {}

  // The steps that follow the download, over PageText.
  virtual bool ParseFetchedPage() = 0;
  std::wstring Get_NextParam(int32_t n, int16_t f) { return Table.Get_NextParam(n, f); }
  // The shared objects; each throws qv::Error (E_POINTER) when the parser
  // was given none.
  CRegExp& Reg();
  CHttp& Http();

  std::wstring PageText;
  int16_t Category = 0;
  ProgramTable Table;  // Stations, Records and Listed with their counts
  std::shared_ptr<CRegExp> SharedRegExp;
  int32_t ScanPos = 0;
  std::shared_ptr<CHttp> SharedHttp;

 private:
  void Reset(const std::shared_ptr<CHttp>& http, int16_t category, const std::shared_ptr<CRegExp>& reg);
};

}  // namespace qv::listings
