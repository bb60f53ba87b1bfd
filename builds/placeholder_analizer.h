// Stand-in for a family parser that has not landed yet: a parser that holds
// no programmes and whose fetch always fails, so every category of the
// build answers empty results. Used by the build table only while the
// family's own library is missing.
#pragma once

#include <memory>

#include "module/analyzer.h"

namespace qv {
std::shared_ptr<CProgramAnalizer> MakeEmptyAnalizer();
}
