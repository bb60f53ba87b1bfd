// Cuts a text into items at delimiter bytes, in place, in buffers of a fixed
// capacity taken once by Create: a split copies the text and then only writes
// zero bytes and item pointers, so it allocates nothing.
#pragma once

#include <cstdint>
#include <memory>

namespace qv {

class CTokenSplitter {
 public:
  // The fields start zeroed, as Create expects of a new splitter.
  CTokenSplitter() = default;
  CTokenSplitter(const CTokenSplitter&) = delete;
  CTokenSplitter& operator=(const CTokenSplitter&) = delete;
  ~CTokenSplitter() { Destroy(); }

  // Takes a text buffer of `buffer_size` bytes and an item table of
  // `max_items` + 1 entries. 1 when both were allocated, 0 otherwise; what was
  // allocated stays until Destroy.
  int Create(uint32_t max_items, int32_t buffer_size);
  void Destroy();
  // Splits a copy of `text` (cut to bufferSize - 1 bytes) at every byte of
  // `delimiters`, into at most maxItems items and at most `max_count` when
  // that is not 0. A line feed that ends the copy ends the text and starts no
  // item. Answers the item count.
  int32_t Split(const char* text, const char* delimiters, int32_t max_count);
  int32_t GetCount() const { return itemCount; }
  // Item `index` of the last split, or null past its end.
  const char* GetAt(uint32_t index) const;

  // The splitter's state. The items point into textBuffer.
  std::unique_ptr<char[]> textBuffer;
  uint32_t maxItems = 0;
  int32_t bufferSize = 0;
  int32_t itemCount = 0;
  // maxItems + 1 entries: a split records where the next item starts before
  // it checks the limits, so the entry after the last counted item may be
  // written without being counted.
  std::unique_ptr<char*[]> itemTable;
};

}  // namespace qv
