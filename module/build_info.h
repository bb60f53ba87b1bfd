// What distinguishes one module build from another. Each DLL holds exactly
// one of these, generated from the build table in builds/; the module class
// and the COM glue take everything build-specific from it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace qv {

class CProgramAnalizer;

struct BuildInfo {
  const wchar_t* class_name;           // also the file stem: class_name + ".dll"
  const wchar_t* prog_id;              // "Tellspire." + class_name
  const wchar_t* settings_key;         // module_name of the option file
  const wchar_t* category_list;        // begins with ",": element 0 is empty
  int16_t category_count;              // a constant of the build, not derived from the list
  const wchar_t* default_option_line;  // ";" + LocalCode + ";" + AreaName
  const wchar_t* source_display_name;  // Get_SourceName's text before "("
  CLSID clsid;
  IID iid;
  GUID libid;
  // A new, empty parser of the build's family; fetches nothing.
  std::shared_ptr<CProgramAnalizer> (*make_analizer)();
};

}  // namespace qv
