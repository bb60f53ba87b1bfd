// Small owners for the OLE and COM types that cross the module's edges. Each
// is move-only; Receive() hands out the address for an out-parameter (after
// freeing what was held) and Release() gives ownership to the caller, so no
// function body frees a BSTR, VARIANT, SAFEARRAY or interface by hand.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::wstring& text) : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
    if (!b_) throw std::bad_alloc();
  }
  ~Bstr() { SysFreeString(b_); }
  Bstr(Bstr&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
  Bstr& operator=(Bstr&& o) noexcept {
    if (this != &o) reset(std::exchange(o.b_, nullptr));
    return *this;
  }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;

  static Bstr Attach(BSTR b) {
    Bstr r;
    r.b_ = b;
    return r;
  }
  BSTR get() const { return b_; }
  BSTR* Receive() {
    reset();
    return &b_;
  }
  BSTR Release() { return std::exchange(b_, nullptr); }
  void reset(BSTR b = nullptr) {
    SysFreeString(b_);
    b_ = b;
  }
  bool is_null() const { return b_ == nullptr; }
  // A null BSTR reads as the empty string, as COM has it.
  std::wstring str() const { return b_ ? std::wstring(b_, SysStringLen(b_)) : std::wstring(); }

 private:
  BSTR b_ = nullptr;
};

inline std::wstring ToWString(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a reference of its own.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  static ComPtr Attach(T* p) {
    ComPtr r;
    r.p_ = p;
    return r;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** Receive() {
    reset();
    return &p_;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }
  T* Release() { return std::exchange(p_, nullptr); }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  template <class U>
  ComPtr<U> As(REFIID iid) const {
    ComPtr<U> r;
    if (p_) p_->QueryInterface(iid, r.ReceiveVoid());
    return r;
  }

 private:
  T* p_ = nullptr;
};

class Variant {
 public:
  Variant() { VariantInit(&v_); }
  ~Variant() { VariantClear(&v_); }
  Variant(Variant&& o) noexcept : v_(o.v_) { VariantInit(&o.v_); }
  Variant& operator=(Variant&& o) noexcept {
    if (this != &o) {
      VariantClear(&v_);
      v_ = o.v_;
      VariantInit(&o.v_);
    }
    return *this;
  }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;

  static Variant FromString(const std::wstring& s) {
    Variant r;
    r.v_.vt = VT_BSTR;
    r.v_.bstrVal = Bstr(s).Release();
    return r;
  }
  static Variant FromBool(bool b) {
    Variant r;
    r.v_.vt = VT_BOOL;
    r.v_.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
  }
  static Variant FromInt(int32_t i) {
    Variant r;
    r.v_.vt = VT_I4;
    r.v_.lVal = i;
    return r;
  }

  const VARIANT& get() const { return v_; }
  VARIANT* ptr() { return &v_; }
  VARIANT* Receive() {
    VariantClear(&v_);
    return &v_;
  }
  VARIANT Release() {
    VARIANT r = v_;
    VariantInit(&v_);
    return r;
  }

 private:
  VARIANT v_;
};

class SafeArray {
 public:
  SafeArray() = default;
  explicit SafeArray(SAFEARRAY* a) : a_(a) {}
  ~SafeArray() { reset(); }
  SafeArray(SafeArray&& o) noexcept : a_(std::exchange(o.a_, nullptr)) {}
  SafeArray& operator=(SafeArray&& o) noexcept {
    if (this != &o) {
      reset();
      a_ = std::exchange(o.a_, nullptr);
    }
    return *this;
  }
  SafeArray(const SafeArray&) = delete;
  SafeArray& operator=(const SafeArray&) = delete;

  SAFEARRAY* get() const { return a_; }
  SAFEARRAY** Receive() {
    reset();
    return &a_;
  }
  SAFEARRAY* Release() { return std::exchange(a_, nullptr); }
  void reset() {
    if (a_) SafeArrayDestroy(std::exchange(a_, nullptr));
  }

 private:
  SAFEARRAY* a_ = nullptr;
};

// The exception record of one IDispatch::Invoke: its three strings are
// freed with it, whoever filled them.
class ExcepInfo {
 public:
  ExcepInfo() = default;
  ~ExcepInfo() { Clear(); }
  ExcepInfo(const ExcepInfo&) = delete;
  ExcepInfo& operator=(const ExcepInfo&) = delete;

  EXCEPINFO* get() { return &e_; }
  const EXCEPINFO& operator*() const { return e_; }
  const EXCEPINFO* operator->() const { return &e_; }
  // Frees the strings and zeroes the record, for the next call.
  void Clear() {
    SysFreeString(e_.bstrSource);
    SysFreeString(e_.bstrDescription);
    SysFreeString(e_.bstrHelpFile);
    e_ = EXCEPINFO{};
  }

 private:
  EXCEPINFO e_{};
};

// A one-dimensional SAFEARRAY of BSTR holding `items`, counted from
// `lower_bound`. Throws std::bad_alloc when the array cannot be made.
SafeArray MakeBstrArray(const std::vector<std::wstring>& items, LONG lower_bound);
// The elements of a one-dimensional SAFEARRAY of BSTR, in index order, with
// its lower bound; a null array reads as no elements.
std::vector<std::wstring> ReadBstrArray(SAFEARRAY* array, LONG* lower_bound = nullptr);

// CoInitializeEx for the calling thread's lifetime in this scope.
class ScopedCoInit {
 public:
  explicit ScopedCoInit(DWORD model = COINIT_APARTMENTTHREADED) : hr_(CoInitializeEx(nullptr, model)) {}
  ~ScopedCoInit() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ScopedCoInit(const ScopedCoInit&) = delete;
  ScopedCoInit& operator=(const ScopedCoInit&) = delete;
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

}  // namespace qv
