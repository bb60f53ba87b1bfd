// The receive buffer of one request: raw bytes, not cleared when made, so
// that a buffer sized from a declared length costs memory only as the body
// arrives. A size that cannot be had throws std::bad_alloc and nothing else.
#pragma once

#include <windows.h>

#include <cstdint>
#include <new>
#include <vector>

#include "core/unique_handle.h"

namespace qv {

class BodyBuffer {
 public:
  explicit BodyBuffer(size_t size) : block_(HeapAlloc(GetProcessHeap(), 0, size ? size : 1)), size_(size) {
    if (!block_) throw std::bad_alloc();
  }

  uint8_t* data() { return static_cast<uint8_t*>(block_.get()); }
  size_t size() const { return size_; }
  // Keeps the content; on failure the buffer stays as it was.
  void Grow(size_t more) {
    if (more > SIZE_MAX - size_) throw std::bad_alloc();
    void* p = HeapReAlloc(GetProcessHeap(), 0, block_.get(), size_ + more);
    if (!p) throw std::bad_alloc();
    // HeapReAlloc freed the old block when it moved it: the holder must not.
    block_.Release();
    block_.reset(p);
    size_ += more;
  }
  std::vector<uint8_t> Head(size_t count) const {
    const auto* bytes = static_cast<const uint8_t*>(block_.get());
    return std::vector<uint8_t>(bytes, bytes + count);
  }

 private:
  HeapBlock block_;
  size_t size_ = 0;
};

}  // namespace qv
