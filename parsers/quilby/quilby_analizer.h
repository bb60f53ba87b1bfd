// The programme parser of the quilby listings site: one AM or FM radio grid
// page, for one area and broadcast day, becomes programme records, title
// lines and contents texts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "module/analyzer.h"

namespace qv::quilby {

// One programme. Fields are read by number (1 to 7), as the host's field
// requests and the column walk name them.
struct ProgramRecord {
  enum Field : int16_t {
    kTitle = 1,
    kStartTime = 2,
    kStartDateTime = 3,
    kGenre = 4,
    kAttributeList = 5,
    kStationNo = 6,
    kColumnOrdinal = 7,
  };
  static constexpr int16_t kFieldCount = 7;

  std::array<std::wstring, kFieldCount> fields;
  std::wstring& operator[](Field f) { return fields[f - 1]; }
  const std::wstring& operator[](Field f) const { return fields[f - 1]; }
};

// One station column of the grid, left to right in header order.
struct StationRecord {
  std::wstring StationName;
  std::wstring StationLink;       // the header link's target; kept, never read
  std::vector<int32_t> Programs;  // record numbers, top to bottom
  int16_t ProgramCount = 0;
};

// Categories: 1 today's AM, 2 tomorrow's AM, 3 today's FM, 4 tomorrow's FM.
class CQuilbyAnalizer : public CProgramAnalizer {
 public:
  bool InitInstance(const std::shared_ptr<CHttp>& http, std::wstring local_code, int16_t category,
                    const std::shared_ptr<CRegExp>& reg) override;
  int32_t Get_ProgramNum() override;
  std::wstring Get_ProgramList(int32_t idx) override;
  std::vector<std::wstring> Get_ProgramLists() override;
  std::wstring Get_ProgramParam(int32_t idx, int16_t param_idx) override;
  std::wstring Get_ProgramText(int32_t idx) override;
  std::wstring Get_ProgramDate(bool& url_type) override;

  // The address of the category's page for `local_code` and the current
  // broadcast day.
  std::wstring RequestUrl(const std::wstring& local_code);

  // The steps of InitInstance that follow the download, on a page already in
  // hand: they let the parse be driven without a fetch. Reset() is
  // InitInstance's first step without the HTTP client.
  void Reset(int16_t category, const std::shared_ptr<CRegExp>& reg);
  bool ParsePage(std::wstring page);

  // Single steps of ParsePage, each over PageText as the steps before it left
  // it. CutPage throws qv::Error for a cut of negative length.
  bool CutPage();
  void CleanPage();
  bool Parse_Stations();
  bool Parse_Programs();
  bool Parse_Grid();

  // The parse state, for inspection.
  const std::wstring& PageText() const { return PageText_; }
  void SetPageText(std::wstring text) { PageText_ = std::move(text); }
  int32_t ScanPos() const { return ScanPos_; }  // counted from 1
  void SetScanPos(int32_t pos) { ScanPos_ = pos; }
  int16_t StationCount() const { return StationCount_; }
  int32_t RecordCount() const { return RecordCount_; }
  int32_t ListedCount() const { return ListedCount_; }
  const StationRecord& Station(int16_t k) const { return Stations_.at(k - 1); }
  const ProgramRecord& Record(int32_t n) const { return Records_.at(n); }

 private:
  std::wstring Get_NextParam(int32_t n, int16_t field);
  const StationRecord& StationOf(const ProgramRecord& r) const;
  bool HasListPosition(int32_t idx) const { return idx >= 1 && idx <= ListedCount_; }

  std::wstring PageText_;
  int16_t Category_ = 1;
  std::vector<StationRecord> Stations_;  // station k is element k - 1
  int16_t StationCount_ = 0;
  std::vector<ProgramRecord> Records_;  // record n is element n; element 0 stays empty
  int32_t RecordCount_ = 0;
  std::vector<int32_t> Listed_;  // position idx is element idx - 1
  int32_t ListedCount_ = 0;
  std::shared_ptr<CRegExp> SharedRegExp_;
  int32_t ScanPos_ = 1;
  std::shared_ptr<CHttp> SharedHttp_;
};

// A new, empty parser for one category of a quilby module; nothing is
// fetched until its InitInstance.
std::shared_ptr<CProgramAnalizer> MakeAnalizer();

}  // namespace qv::quilby
