// The quilby site's programme parser.
#pragma once

#include <memory>

#include "module/analyzer.h"

namespace qv::quilby {

// A fresh parser for one category of a quilby module.
std::shared_ptr<CProgramAnalizer> MakeAnalizer();

}  // namespace qv::quilby
