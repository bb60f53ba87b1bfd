#include "parsers/quilby/quilby_analizer.h"

namespace qv::quilby {
namespace {

// Parsing is not built yet: this parser answers every call with empty
// results so the module builds can link against it.
class CQuilbyAnalizer : public CProgramAnalizer {
 public:
  bool InitInstance(const std::shared_ptr<CHttp>&, std::wstring, int16_t, const std::shared_ptr<CRegExp>&) override {
    return false;
  }
  int32_t Get_ProgramNum() override { return 0; }
  std::wstring Get_ProgramList(int32_t) override { return {}; }
  std::vector<std::wstring> Get_ProgramLists() override { return {}; }
  std::wstring Get_ProgramParam(int32_t, int16_t) override { return {}; }
  std::wstring Get_ProgramText(int32_t) override { return {}; }
  std::wstring Get_ProgramDate(bool&) override { return {}; }
};

}  // namespace

std::shared_ptr<CProgramAnalizer> MakeAnalizer() { return std::make_shared<CQuilbyAnalizer>(); }

}  // namespace qv::quilby
