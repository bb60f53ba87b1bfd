// One owner for every kind of system handle: a move-only holder whose traits
// say which value means "none" and how a handle is closed. A holder closes
// what it holds exactly once, on destruction or reset(); one that holds none
// closes nothing.
#pragma once

#include <windows.h>

#include <utility>

namespace qv {

template <class Traits>
class UniqueHandle {
 public:
  using pointer = typename Traits::pointer;

  UniqueHandle() = default;
  explicit UniqueHandle(pointer h) : h_(h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(o.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  pointer get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::none(); }
  // For an out-parameter: closes what was held first.
  pointer* Receive() {
    reset();
    return &h_;
  }
  // Hands the handle to the caller, who closes it.
  pointer Release() { return std::exchange(h_, Traits::none()); }
  void reset(pointer h = Traits::none()) {
    pointer old = std::exchange(h_, h);
    if (old != Traits::none()) Traits::close(old);
  }

 private:
  pointer h_ = Traits::none();
};

// CreateFile answers INVALID_HANDLE_VALUE for no file.
struct FileHandleTraits {
  using pointer = HANDLE;
  static pointer none() { return INVALID_HANDLE_VALUE; }
  static void close(pointer h) { CloseHandle(h); }
};
using FileHandle = UniqueHandle<FileHandleTraits>;

// Process, thread and event handles use null for none.
struct KernelHandleTraits {
  using pointer = HANDLE;
  static pointer none() { return nullptr; }
  static void close(pointer h) { CloseHandle(h); }
};
using KernelHandle = UniqueHandle<KernelHandleTraits>;

struct RegKeyTraits {
  using pointer = HKEY;
  static pointer none() { return nullptr; }
  static void close(pointer h) { RegCloseKey(h); }
};
using RegKey = UniqueHandle<RegKeyTraits>;

// A block of the process heap, as HeapAlloc gives it.
struct HeapBlockTraits {
  using pointer = void*;
  static pointer none() { return nullptr; }
  static void close(pointer p) { HeapFree(GetProcessHeap(), 0, p); }
};
using HeapBlock = UniqueHandle<HeapBlockTraits>;

}  // namespace qv
