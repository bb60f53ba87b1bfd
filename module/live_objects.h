// The DLL's count of live objects, which DllCanUnloadNow answers from. Every
// COM object of the module and every object that the module object shares
// with its parsers (the HTTP client, the regular-expression object, the
// parsers themselves) holds one LiveObject while it exists, so the count
// reaches zero only when the host's last release has freed all of them,
// whoever held the last reference.
#pragma once

#include <windows.h>

#include <memory>
#include <utility>

namespace qv {

LONG LiveObjectCount();

class LiveObject {
 public:
  LiveObject();
  ~LiveObject();
  LiveObject(const LiveObject&) = delete;
  LiveObject& operator=(const LiveObject&) = delete;
};

// The same object, counted for as long as any copy of the result refers to
// it. The holder keeps the original reference, so the object itself is
// released exactly as before.
template <class T>
std::shared_ptr<T> Counted(std::shared_ptr<T> object) {
  struct Holder {
    explicit Holder(std::shared_ptr<T> o) : object(std::move(o)) {}
    LiveObject live;
    std::shared_ptr<T> object;
  };
  if (!object) return object;
  auto holder = std::make_shared<Holder>(std::move(object));
  T* raw = holder->object.get();
  return std::shared_ptr<T>(std::move(holder), raw);
}

}  // namespace qv
