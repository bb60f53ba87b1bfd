// The programme parser of the morvek listings site: one page of the site's
// radio programme table, for one area and broadcast day, becomes programme
// records, title lines and contents texts.
#pragma once

#include <memory>

#include "module/analyzer.h"

namespace qv::morvek {

// A new, empty parser for one category of a morvek module (1 today's
// table, 2 tomorrow's); nothing is fetched until its InitInstance.
std::shared_ptr<CProgramAnalizer> MakeAnalizer();

}  // namespace qv::morvek
