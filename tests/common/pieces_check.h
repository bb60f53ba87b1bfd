// The check that a parser's page passes may run piece by piece: for each
// pattern in turn, listings::ReplaceByPieces must give what one Replace over
// the whole text gives.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/regexp.h"
#include "parsers/common/listings.h"

namespace qv::test {

// Runs `patterns` over `text` in their order, as the parser's passes do,
// each on the text the one before it left; with `each_deletes`, every pass
// must find something to delete. Answers the text after the last pass.
template <class Patterns>
std::wstring ExpectPiecesGiveWhole(CRegExp& reg, std::wstring text, const Patterns& patterns, bool each_deletes) {
  for (const wchar_t* pattern : patterns) {
    SCOPED_TRACE(testing::Message() << pattern);
    reg.SetPattern(pattern);
    std::wstring whole = reg.Replace(text, L"");
    if (each_deletes) {
      EXPECT_LT(whole.size(), text.size());
    }
    EXPECT_EQ(listings::ReplaceByPieces(reg, text), whole);
    text = std::move(whole);
  }
  return text;
}

}  // namespace qv::test
