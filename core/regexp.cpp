/*
 * Drives the VBScript.RegExp COM object by late binding. Each property put or method call looks up
 * the member's DISPID by name and goes through IDispatch::Invoke, and a failure becomes a
 * qv::Error carrying the script's description. CRegExp keeps its own copy of the pattern, global
 * and ignore-case settings. Execute returns the match collection with its count, and indexing that
 * collection reads one match with all its submatches as text.
 */
#include "core/regexp.h"

#include "core/error.h"

namespace qv {
namespace {

DISPID DispIdOf(IDispatch* object, const wchar_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  // The lookup runs on every call and is not cached, so each member use costs two COM round trips.
  CheckHr(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), name);
  return id;
}

// One late-bound call. `args` are in the callee's order (reversed here, as
// IDispatch::Invoke takes them). Throws qv::Error naming the member.
Variant Call(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> args = {}) {
  DISPID id = DispIdOf(object, name);
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  DISPID put_id = DISPID_PROPERTYPUT;
  // IDispatch requires a property put to pass its value as the named argument DISPID_PROPERTYPUT.
  if (flags & DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put_id;
    params.cNamedArgs = 1;
  }
  Variant result;
  ExcepInfo info;
  HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                              (flags & DISPATCH_PROPERTYPUT) ? nullptr : result.Receive(), info.get(), nullptr);
  if (FAILED(hr)) {
    std::wstring what = std::wstring(L"RegExp.") + name;
    if (info->bstrDescription) what += L": " + ToWString(info->bstrDescription);
    // When the object raised an error through the exception record, its scode is the more specific
    // code; otherwise the HRESULT from Invoke is kept.
    throw Error(hr == DISP_E_EXCEPTION && info->scode ? info->scode : hr, what);
  }
  return result;
}

VARIANT StringArg(const std::wstring& s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = Bstr(s).Release();
  return v;
}

// Owns the argument variants of one call.
struct Args {
  std::vector<VARIANT> v;
  // Call copies only the VARIANT structs and not their strings, so each BSTR is freed once, here,
  // after the call has returned.
  ~Args() {
    for (auto& a : v) VariantClear(&a);
  }
};

std::wstring AsString(Variant value) {
  Variant s;
  // Empty and null results read as the empty string instead of failing the conversion.
  if (value.get().vt == VT_EMPTY || value.get().vt == VT_NULL) return std::wstring();
  CheckHr(VariantChangeType(s.ptr(), value.ptr(), 0, VT_BSTR), L"RegExp value as text");
  return ToWString(s.get().bstrVal);
}

int32_t AsInt(Variant value) {
  Variant i;
  CheckHr(VariantChangeType(i.ptr(), value.ptr(), 0, VT_I4), L"RegExp value as number");
  return i.get().lVal;
}

ComPtr<IDispatch> AsDispatch(Variant value, const wchar_t* what) {
  if (value.get().vt != VT_DISPATCH || !value.get().pdispVal) throw Error(E_UNEXPECTED, what);
  // ComPtr's constructor adds its own reference, and the Variant still releases the reference it
  // held.
  return ComPtr<IDispatch>(value.get().pdispVal);
}

}  // namespace

CRegExp::CRegExp() {
  CLSID clsid;
  CheckHr(CLSIDFromProgID(L"VBScript.RegExp", &clsid), L"VBScript.RegExp is not registered");
  CheckHr(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, re_.ReceiveVoid()),
          L"VBScript.RegExp cannot be created");
}

void CRegExp::SetPattern(const std::wstring& pattern) {
  Args a{{StringArg(pattern)}};
  Call(re_.get(), L"Pattern", DISPATCH_PROPERTYPUT, a.v);
  // The cached copy changes only after the put succeeds, so a rejected pattern leaves pattern_ at
  // the old one.
  pattern_ = pattern;
}

void CRegExp::SetGlobal(bool global) {
  Call(re_.get(), L"Global", DISPATCH_PROPERTYPUT, {Variant::FromBool(global).Release()});
  global_ = global;
}

void CRegExp::SetIgnoreCase(bool ignore_case) {
  Call(re_.get(), L"IgnoreCase", DISPATCH_PROPERTYPUT, {Variant::FromBool(ignore_case).Release()});
  ignore_case_ = ignore_case;
}

bool CRegExp::Test(const std::wstring& text) {
  Args a{{StringArg(text)}};
  Variant r = Call(re_.get(), L"Test", DISPATCH_METHOD, a.v);
  // Any result other than a VT_BOOL that is true counts as no match.
  return r.get().vt == VT_BOOL && r.get().boolVal != VARIANT_FALSE;
}

RegMatches CRegExp::Execute(const std::wstring& text) {
  Args a{{StringArg(text)}};
  RegMatches m;
  m.matches_ = AsDispatch(Call(re_.get(), L"Execute", DISPATCH_METHOD, a.v), L"RegExp.Execute gave no collection");
  // Count is read once here, and operator[] checks indices against it without asking the
  // collection again.
  m.count_ = AsInt(Call(m.matches_.get(), L"Count", DISPATCH_PROPERTYGET));
  return m;
}

std::wstring CRegExp::Replace(const std::wstring& text, const std::wstring& replacement) {
  Args a{{StringArg(text), StringArg(replacement)}};
  return AsString(Call(re_.get(), L"Replace", DISPATCH_METHOD, a.v));
}

RegMatch RegMatches::operator[](int32_t i) const {
  if (i < 0 || i >= count_) throw Error(DISP_E_BADINDEX, L"RegExp match index out of range");
  ComPtr<IDispatch> match =
      AsDispatch(Call(matches_.get(), L"Item", DISPATCH_PROPERTYGET | DISPATCH_METHOD, {Variant::FromInt(i).Release()}),
                 L"RegExp match item");
  RegMatch r;
  r.value = AsString(Call(match.get(), L"Value", DISPATCH_PROPERTYGET));
  r.first_index = AsInt(Call(match.get(), L"FirstIndex", DISPATCH_PROPERTYGET));
  r.length = AsInt(Call(match.get(), L"Length", DISPATCH_PROPERTYGET));
  ComPtr<IDispatch> subs = AsDispatch(Call(match.get(), L"SubMatches", DISPATCH_PROPERTYGET), L"RegExp submatches");
  int32_t n = AsInt(Call(subs.get(), L"Count", DISPATCH_PROPERTYGET));
  r.sub_matches.reserve(n);
  // Each submatch is one more late-bound call, so a match with n groups takes n + 6 Calls, each a
  // name lookup plus an Invoke.
  for (int32_t k = 0; k < n; ++k)
    r.sub_matches.push_back(
        AsString(Call(subs.get(), L"Item", DISPATCH_PROPERTYGET | DISPATCH_METHOD, {Variant::FromInt(k).Release()})));
  return r;
}

}  // namespace qv
