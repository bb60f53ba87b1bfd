/*
 * Supplies a parser whose fetch always reports failure and which holds no programmes, so every
 * query on it answers zero or an empty text or list. Each call to MakeEmptyAnalizer returns a
 * fresh shared instance.
 */
#include "builds/placeholder_analizer.h"

namespace qv {
namespace {

class CEmptyAnalizer : public CProgramAnalizer {
 public:
  bool InitInstance(const std::shared_ptr<CHttp>&, std::wstring, int16_t, const std::shared_ptr<CRegExp>&) override {
    // The client, URL, number and pattern object are ignored, and nothing is fetched.
    return false;
  }
  int32_t Get_ProgramNum() override { return 0; }
  std::wstring Get_ProgramList(int32_t) override { return std::wstring(); }
  std::vector<std::wstring> Get_ProgramLists() override { return {}; }
  std::wstring Get_ProgramParam(int32_t, int16_t) override { return std::wstring(); }
  std::wstring Get_ProgramText(int32_t) override { return std::wstring(); }
  std::wstring Get_ProgramDate(bool&) override { return std::wstring(); }
};

}  // namespace

std::shared_ptr<CProgramAnalizer> MakeEmptyAnalizer() { return std::make_shared<CEmptyAnalizer>(); }

}  // namespace qv
