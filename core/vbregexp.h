// The system RegExp component's dual interfaces, declared as its type
// library (VBScript_RegExp_55, version 5.5) describes them: every member
// in its vtable slot after the seven of IUnknown and IDispatch. Calling
// through the vtable spares each call the name lookup and the argument
// conversion of IDispatch::Invoke. regexp_test checks these slots against
// the type library of the component installed.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace qv::vbregexp {

inline constexpr IID kIidRegExp2 = {0x3F4DACB0, 0x160D, 0x11D2, {0xA8, 0xE9, 0x00, 0x10, 0x4B, 0x36, 0x5C, 0x9F}};
inline constexpr IID kIidMatch2 = {0x3F4DACB1, 0x160D, 0x11D2, {0xA8, 0xE9, 0x00, 0x10, 0x4B, 0x36, 0x5C, 0x9F}};
inline constexpr IID kIidMatchCollection2 = {
    0x3F4DACB2, 0x160D, 0x11D2, {0xA8, 0xE9, 0x00, 0x10, 0x4B, 0x36, 0x5C, 0x9F}};
inline constexpr IID kIidSubMatches = {0x3F4DACB3, 0x160D, 0x11D2, {0xA8, 0xE9, 0x00, 0x10, 0x4B, 0x36, 0x5C, 0x9F}};

struct IRegExp2 : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Pattern(BSTR* pattern) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Pattern(BSTR pattern) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IgnoreCase(VARIANT_BOOL* ignore_case) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IgnoreCase(VARIANT_BOOL ignore_case) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Global(VARIANT_BOOL* global) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Global(VARIANT_BOOL global) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Multiline(VARIANT_BOOL* multiline) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Multiline(VARIANT_BOOL multiline) = 0;
  // `matches` is a collection that answers IMatchCollection2.
  virtual HRESULT STDMETHODCALLTYPE Execute(BSTR source, IDispatch** matches) = 0;
  virtual HRESULT STDMETHODCALLTYPE Test(BSTR source, VARIANT_BOOL* match) = 0;
  virtual HRESULT STDMETHODCALLTYPE Replace(BSTR source, VARIANT replacement, BSTR* result) = 0;
};

struct IMatch2 : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FirstIndex(LONG* first_index) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Length(LONG* length) = 0;
  // `sub_matches` answers ISubMatches.
  virtual HRESULT STDMETHODCALLTYPE get_SubMatches(IDispatch** sub_matches) = 0;
};

struct IMatchCollection2 : public IDispatch {
  // `match` answers IMatch2.
  virtual HRESULT STDMETHODCALLTYPE get_Item(LONG index, IDispatch** match) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** items) = 0;
};

struct ISubMatches : public IDispatch {
  // A group's text as a BSTR, or VT_EMPTY for a group that took no part.
  virtual HRESULT STDMETHODCALLTYPE get_Item(LONG index, VARIANT* sub_match) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** items) = 0;
};

}  // namespace qv::vbregexp
