// The receive buffer of one request: raw bytes, not cleared when made, so
// that a buffer sized from a declared length costs memory only as the body
// arrives. A size that cannot be had throws std::bad_alloc and nothing else.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace qv {

class BodyBuffer {
 public:
  explicit BodyBuffer(size_t size) : size_(size) {
    data_ = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, size ? size : 1));
    if (!data_) throw std::bad_alloc();
  }
  ~BodyBuffer() { HeapFree(GetProcessHeap(), 0, data_); }
  BodyBuffer(const BodyBuffer&) = delete;
  BodyBuffer& operator=(const BodyBuffer&) = delete;

  uint8_t* data() { return data_; }
  size_t size() const { return size_; }
  // Keeps the content; on failure the buffer stays as it was.
  void Grow(size_t more) {
    if (more > SIZE_MAX - size_) throw std::bad_alloc();
    void* p = HeapReAlloc(GetProcessHeap(), 0, data_, size_ + more);
    if (!p) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(p);
    size_ += more;
  }
  std::vector<uint8_t> Head(size_t count) const { return std::vector<uint8_t>(data_, data_ + count); }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace qv
