/*
 * Keeps one text buffer and one item table, taken by Create and freed by Destroy or the
 * destructor. Split copies the text into the buffer, zeroes the rest, then turns each counted
 * delimiter into a zero and stores where the next item starts; GetAt reads those pointers until
 * the next Split. A Split before a successful Create answers 0.
 */
#include "setup/token_splitter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace qv {

int CTokenSplitter::Create(uint32_t max_items, int32_t buffer_size) {
  // maxItems is nonzero only after a successful Create, so a second Create frees the earlier
  // buffers first.
  if (maxItems != 0) Destroy();

  textBuffer.reset(buffer_size >= 0 ? new (std::nothrow) char[static_cast<size_t>(buffer_size)] : nullptr);
  if (!textBuffer) return 0;
  bufferSize = buffer_size;

  // max_items + 1 pointers must be a size the allocator can be asked for.
  uint64_t entries = uint64_t{max_items} + 1;
  bool fits = entries <= SIZE_MAX / sizeof(char*);
  itemTable.reset(fits ? new (std::nothrow) char*[static_cast<size_t>(entries)] : nullptr);
  if (!itemTable) return 0;
  maxItems = max_items;
  return 1;
}

void CTokenSplitter::Destroy() {
  textBuffer.reset();
  itemTable.reset();
  maxItems = 0;
  itemCount = 0;
}

int32_t CTokenSplitter::Split(const char* text, const char* delimiters, int32_t max_count) {
  itemCount = 0;
  if (!text || !*text) return 0;
  // Without a successful Create, or with no room for one byte and one item,
  // there is nothing a split could write into.
  if (!textBuffer || !itemTable || bufferSize < 1 || maxItems < 1) return 0;
  size_t delimiter_count = delimiters ? std::strlen(delimiters) : 0;

  char* copy = textBuffer.get();
  size_t size = static_cast<size_t>(bufferSize);
  size_t length = 0;
  while (length < size && text[length]) {
    copy[length] = text[length];
    ++length;
  }
  std::memset(copy + length, 0, size - length);
  // The last byte is always zero: a text of bufferSize bytes or more keeps bufferSize - 1, so 1200
  // bytes into a 1000-byte buffer keep 999.
  copy[size - 1] = '\0';
  if (length == size) --length;

  itemTable[0] = copy;
  itemCount = 1;
  for (size_t i = 0; i < length; ++i) {
    if (delimiter_count == 0 || !std::memchr(delimiters, copy[i], delimiter_count)) continue;
    // Only when a line feed is among the delimiters is one that ends the copy cut off: "a,b\n"
    // split at ",\n" gives "a" and "b".
    if (i == length - 1 && copy[i] == '\n') {
      copy[i] = '\0';
      continue;
    }
    itemTable[static_cast<size_t>(itemCount)] = copy + i + 1;
    // Past either limit the delimiter stays, so the last item keeps the rest of the text,
    // delimiters included.
    if (max_count != 0 && itemCount >= max_count) continue;
    if (static_cast<uint32_t>(itemCount) < maxItems) {
      copy[i] = '\0';
      ++itemCount;
    }
  }
  return itemCount;
}

const char* CTokenSplitter::GetAt(uint32_t index) const {
  return index < static_cast<uint32_t>(itemCount) ? itemTable[index] : nullptr;
}

}  // namespace qv
