#include "core/regexp.h"

#include "core/error.h"

namespace qv {
namespace {

using vbregexp::IMatch2;
using vbregexp::IMatchCollection2;
using vbregexp::IRegExp2;
using vbregexp::ISubMatches;

// Throws qv::Error naming the member, with the component's own description
// when it left one for the thread.
void Check(HRESULT hr, const wchar_t* member) {
  if (SUCCEEDED(hr)) return;
  std::wstring what = std::wstring(L"RegExp.") + member;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Receive()) == S_OK && info) {
    Bstr description;
    if (SUCCEEDED(info->GetDescription(description.Receive())) && !description.is_null())
      what += L": " + description.str();
  }
  throw Error(hr, what);
}

// The component hands out its collections, matches and groups as IDispatch.
template <class T>
ComPtr<T> Interface(const ComPtr<IDispatch>& object, REFIID iid, const wchar_t* member) {
  if (!object) throw Error(E_UNEXPECTED, std::wstring(L"RegExp.") + member + L" gave no object");
  ComPtr<T> r = object.As<T>(iid);
  if (!r) throw Error(E_NOINTERFACE, std::wstring(L"RegExp.") + member + L" gave an object of another kind");
  return r;
}

std::wstring AsString(Variant value) {
  const VARIANT& v = value.get();
  if (v.vt == VT_BSTR) return ToWString(v.bstrVal);
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return std::wstring();
  Variant s;
  CheckHr(VariantChangeType(s.ptr(), value.ptr(), 0, VT_BSTR), L"RegExp value as text");
  return ToWString(s.get().bstrVal);
}

VARIANT_BOOL AsVariantBool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// Adds one call of `kind` and its duration to the meter, when there is one.
class Metered {
 public:
  Metered(RegExpMeter* meter, RegExpMeter::Kind kind) : meter_(meter), kind_(kind) {
    if (meter_) QueryPerformanceCounter(&start_);
  }
  ~Metered() {
    if (!meter_) return;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&end);
    meter_->ticks[kind_] += end.QuadPart - start_.QuadPart;
    ++meter_->calls[kind_];
  }
  Metered(const Metered&) = delete;
  Metered& operator=(const Metered&) = delete;

 private:
  RegExpMeter* meter_;
  RegExpMeter::Kind kind_;
  LARGE_INTEGER start_{};
};

}  // namespace

CRegExp::CRegExp() {
  CLSID clsid;
  CheckHr(CLSIDFromProgID(L"VBScript.RegExp", &clsid), L"VBScript.RegExp is not registered");
  CheckHr(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, vbregexp::kIidRegExp2, re_.ReceiveVoid()),
          L"VBScript.RegExp cannot be created");
}

void CRegExp::SetPattern(const std::wstring& pattern) {
  Metered metered(meter_, RegExpMeter::kSetPattern);
  // The component drops its compiled pattern on every put: setting the one
  // it holds again would only make the next call compile it anew.
  if (pattern == pattern_) return;
  Check(re_->put_Pattern(Bstr(pattern).get()), L"Pattern");
  pattern_ = pattern;
}

void CRegExp::SetGlobal(bool global) {
  Check(re_->put_Global(AsVariantBool(global)), L"Global");
  global_ = global;
}

void CRegExp::SetIgnoreCase(bool ignore_case) {
  Check(re_->put_IgnoreCase(AsVariantBool(ignore_case)), L"IgnoreCase");
  ignore_case_ = ignore_case;
}

bool CRegExp::Test(const std::wstring& text) {
  Metered metered(meter_, RegExpMeter::kTest);
  VARIANT_BOOL found = VARIANT_FALSE;
  Check(re_->Test(Bstr(text).get(), &found), L"Test");
  return found != VARIANT_FALSE;
}

RegMatches CRegExp::Execute(const std::wstring& text) {
  Metered metered(meter_, RegExpMeter::kExecute);
  ComPtr<IDispatch> collection;
  Check(re_->Execute(Bstr(text).get(), collection.Receive()), L"Execute");
  RegMatches m;
  m.matches_ = Interface<IMatchCollection2>(collection, vbregexp::kIidMatchCollection2, L"Execute");
  LONG count = 0;
  Check(m.matches_->get_Count(&count), L"Count");
  m.count_ = count;
  m.meter_ = meter_;
  return m;
}

std::wstring CRegExp::Replace(const std::wstring& text, const std::wstring& replacement) {
  Metered metered(meter_, RegExpMeter::kReplace);
  Variant with = Variant::FromString(replacement);
  Bstr result;
  Check(re_->Replace(Bstr(text).get(), with.get(), result.Receive()), L"Replace");
  return result.str();
}

RegMatch RegMatches::operator[](int32_t i) const {
  if (i < 0 || i >= count_) throw Error(DISP_E_BADINDEX, L"RegExp match index out of range");
  Metered metered(meter_, RegExpMeter::kReadMatch);
  ComPtr<IDispatch> item;
  Check(matches_->get_Item(i, item.Receive()), L"Item");
  const ComPtr<IMatch2> match = Interface<IMatch2>(item, vbregexp::kIidMatch2, L"Item");
  RegMatch r;
  Bstr value;
  Check(match->get_Value(value.Receive()), L"Value");
  r.value = value.str();
  ComPtr<IDispatch> groups;
  Check(match->get_SubMatches(groups.Receive()), L"SubMatches");
  const ComPtr<ISubMatches> subs = Interface<ISubMatches>(groups, vbregexp::kIidSubMatches, L"SubMatches");
  LONG n = 0;
  Check(subs->get_Count(&n), L"SubMatches.Count");
  r.sub_matches.reserve(n);
  for (LONG k = 0; k < n; ++k) {
    Variant group;
    Check(subs->get_Item(k, group.Receive()), L"SubMatches.Item");
    r.sub_matches.push_back(AsString(std::move(group)));
  }
  return r;
}

}  // namespace qv
