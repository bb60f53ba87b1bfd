#include "setup/token_splitter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "area_lists.h"
#include "tests/setup/area_rows.h"

namespace qv {
namespace {

constexpr size_t kGuard = 64;
constexpr char kCanary = '\x5A';
char* const kCanaryPointer = reinterpret_cast<char*>(static_cast<uintptr_t>(0x5A5A5A5A));

// A splitter whose text buffer and item table are followed by guard regions:
// after Create, its buffers are swapped for ones of the same sizes as far as
// the splitter knows, with canary bytes behind them.
class GuardedSplitter {
 public:
  GuardedSplitter(uint32_t max_items, int32_t buffer_size) : max_items_(max_items), buffer_size_(buffer_size) {
    created_ = splitter.Create(max_items, buffer_size);
    auto text = std::make_unique<char[]>(static_cast<size_t>(buffer_size) + kGuard);
    std::memset(text.get() + buffer_size, kCanary, kGuard);
    auto table = std::make_unique<char*[]>(max_items + 1 + kGuard);
    for (size_t i = 0; i < kGuard; ++i) table[max_items + 1 + i] = kCanaryPointer;
    splitter.textBuffer = std::move(text);
    splitter.itemTable = std::move(table);
  }

  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i) {
      if (splitter.textBuffer[static_cast<size_t>(buffer_size_) + i] != kCanary) return false;
      if (splitter.itemTable[max_items_ + 1 + i] != kCanaryPointer) return false;
    }
    return true;
  }

  CTokenSplitter splitter;
  int created_;

 private:
  uint32_t max_items_;
  int32_t buffer_size_;
};

std::vector<std::string> Items(const CTokenSplitter& s) {
  std::vector<std::string> items;
  for (int32_t i = 0; i < s.GetCount(); ++i) items.emplace_back(s.GetAt(static_cast<uint32_t>(i)));
  return items;
}

struct SplitCase {
  const char* text;
  const char* delimiters;
  uint32_t max_items;
  int32_t max_count;
  std::vector<std::string> items;
};

const SplitCase kCases[] = {
    {"a,b,c", ",", 50, 0, {"a", "b", "c"}},
    {"a,,b", ",", 50, 0, {"a", "", "b"}},
    {",a", ",", 50, 0, {"", "a"}},
    {"a,", ",", 50, 0, {"a", ""}},
    {"a,b,c", ",", 2, 0, {"a", "b,c"}},
    {"a,b,c", ",", 50, 2, {"a", "b,c"}},
    {"a,b,c", ",", 50, 1, {"a,b,c"}},
    {"a,b,c", ",", 50, -1, {"a,b,c"}},  // a negative limit allows no cut
    {"a,b\n", ",\n", 50, 0, {"a", "b"}},
    {"a\nb", ",\n", 50, 0, {"a", "b"}},
    {"a\n", ",", 50, 0, {"a\n"}},  // LF is no delimiter here
    {"a,b,c\n", ",\n", 2, 0, {"a", "b,c"}},
    {"\n", "\n", 50, 0, {""}},
    {"a,b", "", 50, 0, {"a,b"}},
    {"", ",", 50, 0, {}},
    {nullptr, ",", 50, 0, {}},
    // The limit reached, the rest stays in the last item, delimiters and all.
    {"a,b,,c,", ",", 3, 0, {"a", "b", ",c,"}},
    {"a;b,c", ",;", 50, 0, {"a", "b", "c"}},
};

TEST(TokenSplitter, SplitsEveryCaseWithinItsBuffers) {
  for (const SplitCase& c : kCases) {
    SCOPED_TRACE(std::string("text \"") + (c.text ? c.text : "(null)") + "\" max_items " + std::to_string(c.max_items) +
                 " max_count " + std::to_string(c.max_count));
    GuardedSplitter g(c.max_items, 1000);
    ASSERT_EQ(g.created_, 1);
    EXPECT_EQ(g.splitter.Split(c.text, c.delimiters, c.max_count), static_cast<int32_t>(c.items.size()));
    EXPECT_EQ(Items(g.splitter), c.items);
    EXPECT_EQ(g.splitter.GetAt(static_cast<uint32_t>(c.items.size())), nullptr);
    EXPECT_TRUE(g.GuardsIntact());
  }
}

TEST(TokenSplitter, EveryLimitOfItemsKeepsToTheTable) {
  // Each delimiter records the next item's start before the limits are
  // checked; with any capacity that entry stays inside the table.
  for (uint32_t max_items = 1; max_items <= 6; ++max_items) {
    SCOPED_TRACE(max_items);
    GuardedSplitter g(max_items, 16);
    EXPECT_EQ(g.splitter.Split(",,,,,,,,,,", ",", 0), static_cast<int32_t>(max_items));
    EXPECT_TRUE(g.GuardsIntact());
  }
}

TEST(TokenSplitter, CutsATextLongerThanItsBuffer) {
  std::string text(1500, 'x');
  text[1200] = ',';
  GuardedSplitter g(50, 1000);
  EXPECT_EQ(g.splitter.Split(text.c_str(), ",", 0), 1);
  EXPECT_EQ(std::string(g.splitter.GetAt(0)), std::string(999, 'x'));
  EXPECT_TRUE(g.GuardsIntact());

  GuardedSplitter one(50, 1);
  EXPECT_EQ(one.splitter.Split("a,b", ",", 0), 1);
  EXPECT_EQ(std::string(one.splitter.GetAt(0)), "");
  EXPECT_TRUE(one.GuardsIntact());

  // The cut drops the final line feed, so the comma before it is no longer
  // the last byte's neighbour of a LF: it gives an empty last item.
  GuardedSplitter edge(50, 4);
  EXPECT_EQ(edge.splitter.Split("ab,\n", ",\n", 0), 2);
  EXPECT_EQ(Items(edge.splitter), (std::vector<std::string>{"ab", ""}));
  EXPECT_TRUE(edge.GuardsIntact());
}

// The setup program's comma lists against the areas written out in the test.
TEST(AreaTable, CommaListsHoldEveryAreasIdsInRowOrder) {
  ASSERT_EQ(kAreaCount, 47);
  ASSERT_EQ(std::size(test::kAreaRows), 47u);
  std::string codes;
  std::string keys;
  for (const test::AreaRow& row : test::kAreaRows) {
    codes += (codes.empty() ? "" : ",") + std::string(row.morvek_code);
    keys += (keys.empty() ? "" : ",") + std::string(row.quilby_key);
  }
  EXPECT_EQ(kMorvekAreaCodes, codes);
  EXPECT_EQ(kQuilbyAreaKeys, keys);
  EXPECT_EQ(std::strlen(kMorvekAreaCodes), 187u);
  EXPECT_EQ(std::strlen(kQuilbyAreaKeys), 327u);
}

TEST(TokenSplitter, SplitsBothAreaListsIntoTheirAreas) {
  GuardedSplitter g(50, 1000);
  ASSERT_EQ(g.splitter.Split(kMorvekAreaCodes, ",", 0), 47);
  for (uint32_t i = 0; i < 47; ++i) {
    char code[4];
    std::snprintf(code, sizeof code, "%03u", i + 1);
    EXPECT_STREQ(g.splitter.GetAt(i), code);
    EXPECT_STREQ(g.splitter.GetAt(i), test::kAreaRows[i].morvek_code);
  }
  EXPECT_TRUE(g.GuardsIntact());

  ASSERT_EQ(g.splitter.Split(kQuilbyAreaKeys, ",", 0), 47);
  for (uint32_t i = 0; i < 47; ++i) EXPECT_STREQ(g.splitter.GetAt(i), test::kAreaRows[i].quilby_key) << i + 1;
  EXPECT_STREQ(g.splitter.GetAt(0), "hokk");
  EXPECT_STREQ(g.splitter.GetAt(7), "tokyo");
  EXPECT_STREQ(g.splitter.GetAt(46), "nawa");
  EXPECT_TRUE(g.GuardsIntact());
}

TEST(TokenSplitter, WritesNothingWithoutASuccessfulCreate) {
  CTokenSplitter never_created;
  EXPECT_EQ(never_created.Split("a,b", ",", 0), 0);
  EXPECT_EQ(never_created.GetCount(), 0);
  EXPECT_EQ(never_created.GetAt(0), nullptr);

  // Buffers without room for one byte or one item.
  GuardedSplitter no_items(0, 10);
  EXPECT_EQ(no_items.splitter.Split("a,b", ",", 0), 0);
  EXPECT_EQ(no_items.splitter.GetAt(0), nullptr);
  EXPECT_TRUE(no_items.GuardsIntact());
  GuardedSplitter no_bytes(5, 0);
  EXPECT_EQ(no_bytes.splitter.Split("a,b", ",", 0), 0);
  EXPECT_TRUE(no_bytes.GuardsIntact());

  // No delimiter set at all: the text is one item.
  GuardedSplitter no_set(5, 10);
  EXPECT_EQ(no_set.splitter.Split("a,b", nullptr, 0), 1);
  EXPECT_STREQ(no_set.splitter.GetAt(0), "a,b");
  EXPECT_TRUE(no_set.GuardsIntact());

  // A capacity that cannot be allocated fails without throwing.
  CTokenSplitter too_big;
  EXPECT_EQ(too_big.Create(50, -1), 0);
  EXPECT_EQ(too_big.Split("a,b", ",", 0), 0);
}

TEST(TokenSplitter, DestroyEmptiesAndCreateStartsAfresh) {
  CTokenSplitter s;
  ASSERT_EQ(s.Create(50, 1000), 1);
  ASSERT_EQ(s.Split("a,b", ",", 0), 2);
  s.Destroy();
  EXPECT_EQ(s.GetCount(), 0);
  EXPECT_EQ(s.GetAt(0), nullptr);
  EXPECT_EQ(s.textBuffer, nullptr);
  EXPECT_EQ(s.itemTable, nullptr);
  EXPECT_EQ(s.maxItems, 0u);
  EXPECT_EQ(s.bufferSize, 1000);  // kept, as Destroy leaves it

  ASSERT_EQ(s.Create(2, 8), 1);
  EXPECT_EQ(s.Split("x,y,z", ",", 0), 2);
  EXPECT_STREQ(s.GetAt(1), "y,z");
  // Create again without Destroy replaces the buffers.
  ASSERT_EQ(s.Create(3, 8), 1);
  EXPECT_EQ(s.Split("x,y,z", ",", 0), 3);
  EXPECT_EQ(s.GetAt(0xFFFFFFFFu), nullptr);
}

}  // namespace
}  // namespace qv
