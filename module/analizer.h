// The programme-parser contract. The module class holds one parser per
// category and reaches it only through this interface; each family's parser
// (parsers/morvek, parsers/quilby) implements it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class CHttp;
class CRegExp;

class CProgramAnalizer {
 public:
  virtual ~CProgramAnalizer() = default;

  // Clears earlier results, fetches the category's page through `http` and
  // parses it. True when the page was fetched and parsed; programmes parsed
  // before a failure stay. The parser keeps its own references to `http` and
  // `reg`.
  virtual bool InitInstance(const std::shared_ptr<CHttp>& http, std::wstring local_code, int16_t category,
                            const std::shared_ptr<CRegExp>& reg) = 0;
  // Length of the last built list of programmes not yet ended or, when that
  // is empty or none was built, the number of parsed programmes.
  virtual int32_t Get_ProgramNum() = 0;
  // Title line of listed programme `idx` (1-based); "" outside the list.
  virtual std::wstring Get_ProgramList(int32_t idx) = 0;
  // Rebuilds the list of programmes not yet ended and returns their title
  // lines, position 1 first. Empty when none is listed (the module then
  // answers the host with no array at all).
  virtual std::vector<std::wstring> Get_ProgramLists() = 0;
  // Field `param_idx` of listed programme `idx`; "" outside the list.
  virtual std::wstring Get_ProgramParam(int32_t idx, int16_t param_idx) = 0;
  // Contents text of listed programme `idx`; "" outside the list.
  virtual std::wstring Get_ProgramText(int32_t idx) = 0;
  // The category's broadcast day; `url_type` is not changed.
  virtual std::wstring Get_ProgramDate(bool& url_type) = 0;
};

}  // namespace qv
