// The six module DLLs as a host meets them: registered with the system's
// registration tool, created by ProgID, called through the vtable and
// through IDispatch by name.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/ole.h"
#include "module/com_interface.h"
#include "tests/support/module_support.h"
#include "tests/support/testserver.h"
#include "tests/support/testsupport.h"

namespace {

using qv::Bstr;
using qv::ComPtr;
using qv::IListingsModule;
using qv::SafeArray;
using qv::test::ExpectedBuild;

// A proxy on a refused loopback port: every fetch fails at once and no
// request leaves the machine.
const wchar_t kNoProxy[] = L"127.0.0.1:9";

// Resolves the build's ProgID through the registry, checks that it leads to the build's own CLSID,
// then creates an in-process object asked directly for the build's interface; on any failure the
// expectations report it and the returned pointer may be empty, which is why each caller asserts
// on it.
ComPtr<IListingsModule> Create(const ExpectedBuild& build) {
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(qv::test::ProgId(build).c_str(), &clsid), S_OK);
  EXPECT_EQ(clsid, qv::test::ToGuid(build.clsid));
  ComPtr<IListingsModule> module;
  HRESULT hr =
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, qv::test::ToGuid(build.iid), module.ReceiveVoid());
  EXPECT_EQ(hr, S_OK);
  return module;
}

bool Init(IListingsModule* module, VARIANT_BOOL* install = nullptr, HRESULT* hr_out = nullptr) {
  VARIANT_BOOL result = VARIANT_FALSE;
  // The refused loopback proxy and one-second time-outs keep every later fetch local and quick; a
  // null install pointer leaves that optional parameter out.
  HRESULT hr = module->InitInstance(Bstr(L"qv-test").get(), Bstr(kNoProxy).get(), 1000, 1000, 1000, install, &result);
  // The HRESULT goes out through hr_out only when asked for, but a failing one is always reported;
  // the answer is true only for VARIANT_TRUE, so any other value counts as false.
  if (hr_out) *hr_out = hr;
  EXPECT_TRUE(SUCCEEDED(hr));
  return result == VARIANT_TRUE;
}

std::vector<std::wstring> Elements(SAFEARRAY* array, LONG* lower_bound) {
  EXPECT_NE(array, nullptr);
  if (array) {
    // The module's arrays must be one-dimensional and typed VT_BSTR before their elements are
    // read.
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(array, &vt);
    EXPECT_EQ(vt, VT_BSTR);
  }
  return qv::ReadBstrArray(array, lower_bound);
}

// The description of the thread's error information after a failed call.
std::wstring LastErrorDescription(const ExpectedBuild& build) {
  ComPtr<IErrorInfo> info;
  // GetErrorInfo hands over the thread's error object and clears it, so each failing call can be
  // checked once; S_FALSE means none was set.
  if (GetErrorInfo(0, info.Receive()) != S_OK || !info) return L"(no error information)";
  Bstr source, description;
  info->GetSource(source.Receive());
  info->GetDescription(description.Receive());
  // The source of every error must be the build's ProgID, whatever the description says.
  EXPECT_EQ(source.str(), qv::test::ProgId(build));
  return description.str();
}

class ModuleHostTest : public ::testing::TestWithParam<ExpectedBuild> {
 protected:
  // Registration runs once for the whole parameterised suite, for every build, not only the one
  // under test; a non-zero exit code from the tool stops the suite.
  static void SetUpTestSuite() {
    for (const auto& build : qv::test::ExpectedBuilds()) ASSERT_EQ(qv::test::Regsvr32(build, false), 0u);
  }
  // Unregistration mirrors the set-up so that no keys outlive the suite.
  static void TearDownTestSuite() {
    for (const auto& build : qv::test::ExpectedBuilds()) EXPECT_EQ(qv::test::Regsvr32(build, true), 0u);
  }
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(com_.hr())); }

  const ExpectedBuild& build() const { return GetParam(); }
  // Element 0 of the expected categories does not name a category, and the per-category loops
  // start at 1, so the count is one less than the vector's size.
  int16_t count() const { return static_cast<int16_t>(build().categories.size() - 1); }

  qv::ScopedCoInit com_;
  // Option files land in a fresh folder: the module opens its option file
  // in the current folder.
  qv::test::TempDir dir_;
  // Declared after dir_, it is built once the folder exists and torn down before the folder goes.
  qv::test::ScopedCurrentDir cd_{dir_.path()};
};

std::string BuildName(const ::testing::TestParamInfo<ExpectedBuild>& info) {
  // Test names are taken from each build's class name, narrowed to char.
  return qv::test::Narrow(info.param.class_name);
}

TEST_P(ModuleHostTest, RegistrationNamesTheDllTheProgIdAndTheTypeLibrary) {
  std::map<std::wstring, std::wstring> keys = qv::test::RegistrySnapshot(build());
  const std::wstring clsid_key = std::wstring(L"CLSID\\") + build().clsid;
  // A key ending in a backslash stands for that key's default value.
  EXPECT_EQ(keys[clsid_key + L"\\"], build().class_name);
  EXPECT_EQ(keys[clsid_key + L"\\InprocServer32\\"], qv::test::DllPath(build()));
  // The class must declare the apartment threading model, the value a host reads from
  // InprocServer32.
  EXPECT_EQ(keys[clsid_key + L"\\InprocServer32\\ThreadingModel"], L"Apartment");
  EXPECT_EQ(keys[clsid_key + L"\\ProgID\\"], qv::test::ProgId(build()));
  EXPECT_EQ(keys[qv::test::ProgId(build()) + L"\\CLSID\\"], build().clsid);
  EXPECT_EQ(keys[clsid_key + L"\\TypeLib\\"], build().libid);
  EXPECT_EQ(keys.count(std::wstring(L"Interface\\") + build().iid), 1u);

  ComPtr<ITypeLib> registered;
  // The registered library is looked up as version 1.0 with locale 0, matching the attributes
  // checked in the next test.
  EXPECT_EQ(LoadRegTypeLib(qv::test::ToGuid(build().libid), 1, 0, 0, registered.Receive()), S_OK);
}

TEST_P(ModuleHostTest, TypeLibraryHoldsTheDualInterfaceAndTheCoclass) {
  ComPtr<ITypeLib> library;
  // REGKIND_NONE reads the type library embedded in the DLL without registering it again.
  ASSERT_EQ(LoadTypeLibEx(qv::test::DllPath(build()).c_str(), REGKIND_NONE, library.Receive()), S_OK);
  ASSERT_EQ(library->GetTypeInfoCount(), 2u);
  Bstr name;
  // Index -1 asks for the library's own name rather than that of one of its types.
  library->GetDocumentation(-1, name.Receive(), nullptr, nullptr, nullptr);
  EXPECT_EQ(name.str(), L"Tellspire");
  TLIBATTR* lib_attr = nullptr;
  ASSERT_EQ(library->GetLibAttr(&lib_attr), S_OK);
  EXPECT_EQ(lib_attr->guid, qv::test::ToGuid(build().libid));
  EXPECT_EQ(lib_attr->wMajorVerNum, 1);
  EXPECT_EQ(lib_attr->wMinorVerNum, 0);
  EXPECT_EQ(lib_attr->lcid, 0u);
  EXPECT_EQ(lib_attr->syskind, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
  library->ReleaseTLibAttr(lib_attr);

  // The interface: dual, hidden, non-extensible, OLE automation.
  ComPtr<ITypeInfo> dispatch;
  ASSERT_EQ(library->GetTypeInfoOfGuid(qv::test::ToGuid(build().iid), dispatch.Receive()), S_OK);
  dispatch->GetDocumentation(MEMBERID_NIL, name.Receive(), nullptr, nullptr, nullptr);
  EXPECT_EQ(name.str(), std::wstring(L"_") + build().class_name);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(dispatch->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  // The mask is applied below to the vtable half of the interface, whose flags carry dual, hidden,
  // non-extensible and OLE automation.
  const WORD wanted = TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION;
  dispatch->ReleaseTypeAttr(attr);

  HREFTYPE vtable_ref = 0;
  // On a dual dispinterface, implemented-type index -1 gives the vtable interface, which holds the
  // function descriptions with their slots.
  ASSERT_EQ(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtable_ref), S_OK);
  ComPtr<ITypeInfo> vtable;
  ASSERT_EQ(dispatch->GetRefTypeInfo(vtable_ref, vtable.Receive()), S_OK);
  ASSERT_EQ(vtable->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
  EXPECT_EQ(attr->wTypeFlags & wanted, wanted);
  // Exactly 14 functions, the interface's own; the IUnknown and IDispatch members are not counted
  // here.
  ASSERT_EQ(attr->cFuncs, 14);
  vtable->ReleaseTypeAttr(attr);

  struct Method {
    MEMBERID id;
    std::vector<std::wstring> names;  // the method, then its parameters without the result
  };
  // Member ids run from 0x60030000 to 0x6003000C and then jump to 0x6003000E for Get_Option; no
  // method takes 0x6003000D.
  const Method methods[] = {
      {0x60030000, {L"InitInstance", L"useragent", L"proxy", L"con_tout", L"recv_tout", L"send_tout", L"install"}},
      {0x60030001, {L"ExitInstance"}},
      {0x60030002, {L"Get_SourceName"}},
      {0x60030003, {L"Get_CategoryNum", L"source_name"}},
      {0x60030004, {L"Get_CategoryName", L"category"}},
      {0x60030005, {L"Get_CategoryNames"}},
      {0x60030006, {L"Make_NewsList", L"category"}},
      {0x60030007, {L"Get_NewsNum", L"category"}},
      {0x60030008, {L"Get_NewsList", L"category"}},
      {0x60030009, {L"Get_Contents", L"category", L"idx"}},
      {0x6003000A, {L"Get_URL", L"category", L"idx"}},
      {0x6003000B, {L"Get_Title", L"category", L"idx"}},
      {0x6003000C, {L"Get_Date", L"category", L"idx"}},
      {0x6003000E, {L"Get_Option"}},
  };
  for (UINT i = 0; i < 14; ++i) {
    const Method& m = methods[i];
    SCOPED_TRACE(m.names[0]);
    FUNCDESC* f = nullptr;
    ASSERT_EQ(vtable->GetFuncDesc(i, &f), S_OK);
    EXPECT_EQ(f->memid, m.id);
    EXPECT_EQ(f->invkind, INVOKE_FUNC);
    // The first seven vtable slots belong to IUnknown (three) and IDispatch (four), so function i
    // sits at slot 7 + i: InitInstance at 56 bytes on a 64-bit build, 28 on a 32-bit one.
    EXPECT_EQ(f->oVft, static_cast<SHORT>((7 + i) * sizeof(void*)));
    EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_HRESULT);
    BSTR names[10] = {};
    UINT got = 0;
    vtable->GetNames(f->memid, names, 10, &got);
    std::vector<std::wstring> seen;
    // Attach takes ownership of each name so it is freed when the temporary goes.
    for (UINT k = 0; k < got; ++k) seen.push_back(Bstr::Attach(names[k]).str());
    // The ExitInstance has no result; every other method answers through a
    // last [out, retval] parameter, which GetNames does not list by name.
    bool has_result = m.id != 0x60030001;
    // The parameter count is the listed names minus the method's own, plus one for the result:
    // InitInstance has seven names, so six parameters and a retval make seven.
    EXPECT_EQ(f->cParams, static_cast<SHORT>(m.names.size() - 1 + (has_result ? 1 : 0)));
    if (has_result) {
      // The result parameter must be the last one and flagged out and retval, which is what lets a
      // script read it as the return value.
      EXPECT_EQ(f->lprgelemdescParam[f->cParams - 1].paramdesc.wParamFlags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
    }
    // Any names past the expected ones are cut off before comparing, so only the method and its
    // listed parameters are checked.
    seen.resize(std::min(seen.size(), m.names.size()));
    EXPECT_EQ(seen, m.names);
    vtable->ReleaseFuncDesc(f);
  }

  // install and source_name: optional in/out pointers with their defaults.
  const struct {
    UINT func;
    SHORT param;
    VARTYPE pointee;
    VARTYPE default_type;
  } optional_params[] = {{0, 5, VT_BOOL, VT_BOOL}, {3, 0, VT_BSTR, VT_BSTR}};
  for (const auto& o : optional_params) {
    FUNCDESC* f = nullptr;
    ASSERT_EQ(vtable->GetFuncDesc(o.func, &f), S_OK);
    const ELEMDESC& e = f->lprgelemdescParam[o.param];
    EXPECT_EQ(e.tdesc.vt, VT_PTR);
    EXPECT_EQ(e.tdesc.lptdesc->vt, o.pointee);
    const USHORT flags = PARAMFLAG_FIN | PARAMFLAG_FOUT | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT;
    // Both must be exactly in, out, optional and with a default, so an IDispatch caller can leave
    // them out.
    EXPECT_EQ(e.paramdesc.wParamFlags, flags);
    if (e.paramdesc.wParamFlags & PARAMFLAG_FHASDEFAULT) {
      qv::Variant value;
      // The default is copied out of the FUNCDESC so it stays valid after ReleaseFuncDesc.
      VariantCopy(value.ptr(), &e.paramdesc.pparamdescex->varDefaultValue);
      if (o.default_type == VT_BSTR) {
        ASSERT_EQ(value.get().vt, VT_BSTR);
        EXPECT_EQ(qv::ToWString(value.get().bstrVal), L"");
      } else {
        qv::Variant as_bool;
        // The stored default may be of another type, so it is converted to VT_BOOL before being
        // compared with false.
        ASSERT_EQ(VariantChangeType(as_bool.ptr(), value.ptr(), 0, VT_BOOL), S_OK);
        EXPECT_EQ(as_bool.get().boolVal, VARIANT_FALSE);
      }
    }
    vtable->ReleaseFuncDesc(f);
  }

  // The creatable coclass, with the interface as its default and only one.
  ComPtr<ITypeInfo> coclass;
  ASSERT_EQ(library->GetTypeInfoOfGuid(qv::test::ToGuid(build().clsid), coclass.Receive()), S_OK);
  coclass->GetDocumentation(MEMBERID_NIL, name.Receive(), nullptr, nullptr, nullptr);
  EXPECT_EQ(name.str(), build().class_name);
  ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
  // The coclass implements exactly one interface, flagged as default and not as a source.
  EXPECT_EQ(attr->cImplTypes, 1);
  coclass->ReleaseTypeAttr(attr);
  INT impl_flags = 0;
  coclass->GetImplTypeFlags(0, &impl_flags);
  EXPECT_EQ(impl_flags, IMPLTYPEFLAG_FDEFAULT);
}

TEST_P(ModuleHostTest, VersionResourceAndExports) {
  const std::wstring path = qv::test::DllPath(build());
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  // The root query returns the fixed-size version block.
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
  // The high word holds the major number and the low word the minor, so 0x00010000 with a zero low
  // part reads as version 1.0.0.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  const std::wstring stem = build().class_name;
  const std::pair<const wchar_t*, std::wstring> strings[] = {
      {L"FileVersion", L"1.00"}, {L"ProductVersion", L"1.00"},          {L"ProductName", L"Tellspire"},
      {L"InternalName", stem},   {L"OriginalFilename", stem + L".dll"}, {L"OLESelfRegister", L""},
  };
  for (const auto& [key, value] : strings) {
    wchar_t* text = nullptr;
    UINT chars = 0;
    // Each string is read from the single string table block this key names; a missing block fails
    // every query.
    std::wstring query = std::wstring(L"\\StringFileInfo\\041104B0\\") + key;
    ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &chars))
        << qv::test::Narrow(query);
    EXPECT_EQ(std::wstring(text), value);
  }

  HMODULE dll = LoadLibraryW(path.c_str());
  ASSERT_NE(dll, nullptr);
  // These four exports are what the registration tool and COM look up in an in-process server.
  for (const char* name : {"DllRegisterServer", "DllUnregisterServer", "DllGetClassObject", "DllCanUnloadNow"})
    EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(dll, name)), nullptr) << name;
  FreeLibrary(dll);
}

BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  // The enumeration passes the vector through param; returning TRUE keeps it going over every
  // language.
  reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
  return TRUE;
}

// The languages a resource is stored under in the file's resource
// directory, as a resource editor or a version reader sees them.
std::vector<WORD> ResourceLanguages(const std::wstring& path, LPCWSTR type, WORD name) {
  std::vector<WORD> languages;
  // Mapped as a data file and image resource, the DLL's resources can be read without running its
  // code.
  HMODULE file = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  EXPECT_NE(file, nullptr);
  if (!file) return languages;
  // The resource is named by its integer id, as MAKEINTRESOURCEW encodes it.
  EnumResourceLanguagesW(file, type, MAKEINTRESOURCEW(name), AddLanguage, reinterpret_cast<LONG_PTR>(&languages));
  FreeLibrary(file);
  return languages;
}

TEST_P(ModuleHostTest, ResourcesAreStoredUnderJapanese) {
  const std::wstring path = qv::test::DllPath(build());
  // A one-element vector: each resource must be stored under Japanese alone, with no second copy
  // in another language.
  const std::vector<WORD> japanese{MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)};
  EXPECT_EQ(ResourceLanguages(path, RT_VERSION, 1), japanese);
  EXPECT_EQ(ResourceLanguages(path, L"TYPELIB", 1), japanese);
}

TEST_P(ModuleHostTest, BeforeInitInstanceOnlyTheConstantsAnswer) {
  ComPtr<IListingsModule> module = Create(build());
  ASSERT_TRUE(module);
  SHORT n = 0;
  // A null source_name is accepted and the category count is a constant, available before
  // InitInstance.
  EXPECT_EQ(module->Get_CategoryNum(nullptr, &n), S_OK);
  EXPECT_EQ(n, count());
  SafeArray options;
  EXPECT_EQ(module->Get_Option(options.Receive()), S_OK);
  LONG lower = -1;
  // Get_Option answers the same three strings, indexed from 0, whether or not the object was
  // initialised.
  EXPECT_EQ(Elements(options.get(), &lower), (std::vector<std::wstring>{L"", L"0", L"1"}));
  EXPECT_EQ(lower, 0);
  // ExitInstance on an object never initialised still succeeds.
  EXPECT_EQ(module->ExitInstance(), S_OK);

  // Out of range answers stay empty; a call that needs the settings or the
  // parsers fails with error information.
  Bstr text;
  // An out-of-range category answers success with a null text rather than an error.
  EXPECT_EQ(module->Get_CategoryName(0, text.Receive()), S_OK);
  EXPECT_TRUE(text.is_null());
  // Get_SourceName needs the option settings, so before InitInstance it fails and leaves the out
  // parameter null.
  EXPECT_EQ(module->Get_SourceName(text.Receive()), E_UNEXPECTED);
  EXPECT_TRUE(text.is_null());
  EXPECT_EQ(LastErrorDescription(build()), L"Get_SourceName: the option settings need InitInstance first");
  ComPtr<ISupportErrorInfo> supports = module.As<ISupportErrorInfo>(IID_ISupportErrorInfo);
  ASSERT_TRUE(supports);
  // Error information is promised for the module's interface only, not for IDispatch.
  EXPECT_EQ(supports->InterfaceSupportsErrorInfo(qv::test::ToGuid(build().iid)), S_OK);
  EXPECT_EQ(supports->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  // The out value starts true so that the failing call is seen to reset it to false.
  VARIANT_BOOL made = VARIANT_TRUE;
  EXPECT_EQ(module->Make_NewsList(1, &made), E_UNEXPECTED);
  EXPECT_EQ(made, VARIANT_FALSE);
  EXPECT_NE(LastErrorDescription(build()).find(L"Make_NewsList: "), std::wstring::npos);
}

TEST_P(ModuleHostTest, CategoriesAndSourceNameAfterInitInstance) {
  ComPtr<IListingsModule> module = Create(build());
  ASSERT_TRUE(module);
  EXPECT_TRUE(Init(module.get()));

  Bstr text;
  ASSERT_EQ(module->Get_SourceName(text.Receive()), S_OK);
  // The source name joins the display name with the area of the default option line, here 東京 in
  // brackets.
  EXPECT_EQ(text.str(), std::wstring(build().display_name) + L"(東京)");

  SafeArray names;
  ASSERT_EQ(module->Get_CategoryNames(names.Receive()), S_OK);
  LONG lower = -1;
  EXPECT_EQ(Elements(names.get(), &lower), build().categories);
  EXPECT_EQ(lower, 0);

  for (int16_t c = 1; c <= count(); ++c) {
    ASSERT_EQ(module->Get_CategoryName(c, text.Receive()), S_OK);
    EXPECT_EQ(text.str(), build().categories[c]);
  }
  // Zero, negative, one past the last category and the most negative 16-bit value all answer a
  // null text.
  for (int16_t c : {int16_t(0), int16_t(-1), static_cast<int16_t>(count() + 1), int16_t(-32768)}) {
    ASSERT_EQ(module->Get_CategoryName(c, text.Receive()), S_OK);
    EXPECT_TRUE(text.is_null()) << c;
  }

  // source_name plays no part and comes back as it was given.
  Bstr source_name(L"何か");
  // The raw pointer is kept to prove that the module neither replaces nor frees the in/out BSTR.
  BSTR held = source_name.get();
  SHORT n = 0;
  ASSERT_EQ(module->Get_CategoryNum(&held, &n), S_OK);
  EXPECT_EQ(n, count());
  EXPECT_EQ(held, source_name.get());
  EXPECT_EQ(source_name.str(), L"何か");
}

TEST_P(ModuleHostTest, OutOfRangeAnswersAreNullAndFetchNothing) {
  ComPtr<IListingsModule> module = Create(build());
  ASSERT_TRUE(module);
  EXPECT_TRUE(Init(module.get()));
  for (int16_t c : {int16_t(0), int16_t(-1), static_cast<int16_t>(count() + 1)}) {
    SCOPED_TRACE(c);
    VARIANT_BOOL made = VARIANT_TRUE;
    // An out-of-range category is no error: the call succeeds, answers false and fetches nothing.
    EXPECT_EQ(module->Make_NewsList(c, &made), S_OK);
    EXPECT_EQ(made, VARIANT_FALSE);
    LONG num = -1;
    EXPECT_EQ(module->Get_NewsNum(c, &num), S_OK);
    EXPECT_EQ(num, 0);
    // Each text starts non-null so that a null answer is seen to replace it.
    Bstr text(L"x");
    EXPECT_EQ(module->Get_Title(c, 1, text.Receive()), S_OK);
    EXPECT_TRUE(text.is_null());
    EXPECT_EQ(module->Get_URL(c, 1, text.Receive()), S_OK);
    EXPECT_TRUE(text.is_null());
  }
  // A category in range whose parser holds nothing: every fetch fails, the
  // answer is still true, and the category stays empty.
  VARIANT_BOOL made = VARIANT_FALSE;
  // With the refused proxy every attempt fails, yet Make_NewsList answers true for a category in
  // range.
  EXPECT_EQ(module->Make_NewsList(1, &made), S_OK);
  EXPECT_EQ(made, VARIANT_TRUE);
  LONG num = -1;
  EXPECT_EQ(module->Get_NewsNum(1, &num), S_OK);
  EXPECT_EQ(num, 0);
  SafeArray list;
  EXPECT_EQ(module->Get_NewsList(1, list.Receive()), S_OK);
  // An empty category answers a null array rather than one with no elements.
  EXPECT_EQ(list.get(), nullptr);
  for (LONG idx : {0, 1, -1}) {
    Bstr text(L"x");
    EXPECT_EQ(module->Get_Title(1, idx, text.Receive()), S_OK);
    EXPECT_TRUE(text.is_null());
    EXPECT_EQ(module->Get_Contents(1, idx, text.Receive()), S_OK);
    EXPECT_TRUE(text.is_null());
    EXPECT_EQ(module->Get_URL(1, idx, text.Receive()), S_OK);
    EXPECT_TRUE(text.is_null());
  }
}

TEST_P(ModuleHostTest, LifecycleCreatedInitialisedExited) {
  ComPtr<IListingsModule> module = Create(build());
  ASSERT_TRUE(module);
  // Kept true throughout, so the in/out parameter can be seen to come back unchanged.
  VARIANT_BOOL install = VARIANT_TRUE;
  // install = true on a created object: false, and it stays created.
  EXPECT_FALSE(Init(module.get(), &install));
  Bstr text;
  // The refused install call has not initialised anything, so the settings are still missing.
  EXPECT_EQ(module->Get_SourceName(text.Receive()), E_UNEXPECTED);

  EXPECT_TRUE(Init(module.get()));
  // install = true on an initialised object answers false and leaves it needing a new InitInstance
  // before any fetch, as the lines below check.
  EXPECT_FALSE(Init(module.get(), &install));
  EXPECT_EQ(install, VARIANT_TRUE);
  // Exited: what was read stays, a fetch needs a new InitInstance.
  ASSERT_EQ(module->Get_SourceName(text.Receive()), S_OK);
  EXPECT_EQ(text.str(), std::wstring(build().display_name) + L"(東京)");
  ASSERT_EQ(module->Get_CategoryName(1, text.Receive()), S_OK);
  EXPECT_EQ(text.str(), build().categories[1]);
  VARIANT_BOOL made = VARIANT_TRUE;
  // The refused fetch names InitInstance in its error description, which the next line consumes.
  EXPECT_EQ(module->Make_NewsList(1, &made), E_UNEXPECTED);
  EXPECT_NE(LastErrorDescription(build()).find(L"InitInstance"), std::wstring::npos);

  EXPECT_TRUE(Init(module.get()));
  EXPECT_EQ(module->Make_NewsList(1, &made), S_OK);
  EXPECT_EQ(made, VARIANT_TRUE);
  EXPECT_EQ(module->ExitInstance(), S_OK);
  // A second ExitInstance in a row also succeeds.
  EXPECT_EQ(module->ExitInstance(), S_OK);
}

TEST_P(ModuleHostTest, OptionFileOfTheCurrentFolderNamesTheArea) {
  // The option file's name comes from the build's settings key and is looked for in the current
  // folder, the test's own temporary one.
  const std::wstring file = dir_.File(std::wstring(L"option_") + build().settings_key + L".ini");
  {
    ComPtr<IListingsModule> module = Create(build());
    ASSERT_TRUE(module);
    EXPECT_TRUE(Init(module.get()));
    // The first InitInstance writes the default option line, the build's local code and 東京, in the
    // ANSI code page.
    EXPECT_EQ(qv::test::ReadFileBytes(file),
              qv::test::ToAnsi(std::wstring(L";") + build().default_local_code + L";東京"));
  }
  // A first line that begins with a character other than a semicolon, then a second line: the
  // module takes its area from the first line, 大阪, and leaves the file byte for byte as written.
  const std::string osaka = qv::test::ToAnsi(L"x;025;大阪\r\n;026;京都");
  qv::test::WriteFileBytes(file, osaka);
  ComPtr<IListingsModule> module = Create(build());
  ASSERT_TRUE(module);
  EXPECT_TRUE(Init(module.get()));
  Bstr text;
  ASSERT_EQ(module->Get_SourceName(text.Receive()), S_OK);
  EXPECT_EQ(text.str(), std::wstring(build().display_name) + L"(大阪)");
  EXPECT_EQ(qv::test::ReadFileBytes(file), osaka);
}

// ---- IDispatch by name ----

struct Dispatcher {
  // Not owned: the caller's ComPtr keeps the object alive.
  IDispatch* object;

  DISPID Id(const wchar_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    // A name that does not resolve is reported by name and answers DISPID_UNKNOWN.
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << qv::test::Narrow(name);
    return id;
  }
  // `args` in the method's order.
  HRESULT Call(const wchar_t* name, std::vector<VARIANT> args, qv::Variant* result, qv::ExcepInfo* error = nullptr) {
    // DISPPARAMS holds arguments last to first, so Get_Contents(1, 1) given as {I2 category, I4
    // idx} puts idx at rgvarg[0] and category at rgvarg[1].
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // No named arguments are passed; an empty call hands a null array with a zero count.
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    qv::ExcepInfo local;
    // ExitInstance passes no result; a local ExcepInfo catches error details when the caller does
    // not ask for them.
    HRESULT hr = object->Invoke(Id(name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                result ? result->Receive() : nullptr, (error ? error : &local)->get(), nullptr);
    // The call owns its argument VARIANTs: reversed holds shallow copies, so only args is cleared,
    // freeing each BSTR once.
    for (auto& a : args) VariantClear(&a);
    return hr;
  }
};

// Release hands ownership of the new BSTR to the raw VARIANT, which Call later clears.
VARIANT Str(const wchar_t* s) { return qv::Variant::FromString(s).Release(); }
// Built by hand as VT_I2 to match the interface's 16-bit category parameters.
VARIANT I2(int16_t v) {
  VARIANT r;
  VariantInit(&r);
  r.vt = VT_I2;
  r.iVal = v;
  return r;
}
VARIANT I4(int32_t v) { return qv::Variant::FromInt(v).Release(); }

TEST_P(ModuleHostTest, IDispatchByNameAnswersAsTheVtable) {
  ComPtr<IListingsModule> module = Create(build());
  ASSERT_TRUE(module);
  Dispatcher d{module.get()};
  // Names must resolve to the same member ids the type library gives each method.
  const std::pair<const wchar_t*, DISPID> ids[] = {
      {L"InitInstance", 0x60030000},    {L"ExitInstance", 0x60030001},     {L"Get_SourceName", 0x60030002},
      {L"Get_CategoryNum", 0x60030003}, {L"Get_CategoryName", 0x60030004}, {L"Get_CategoryNames", 0x60030005},
      {L"Make_NewsList", 0x60030006},   {L"Get_NewsNum", 0x60030007},      {L"Get_NewsList", 0x60030008},
      {L"Get_Contents", 0x60030009},    {L"Get_URL", 0x6003000A},          {L"Get_Title", 0x6003000B},
      {L"Get_Date", 0x6003000C},        {L"Get_Option", 0x6003000E},
  };
  for (const auto& [name, id] : ids) EXPECT_EQ(d.Id(name), id) << qv::test::Narrow(name);
  // The type information a caller finds through IDispatch: one, the
  // build's interface. Each one handed out is the caller's own reference: a
  // host that releases each leaves the object's own in place.
  UINT infos = 0;
  ASSERT_EQ(module->GetTypeInfoCount(&infos), S_OK);
  EXPECT_EQ(infos, 1u);
  // Four rounds: each ComPtr releases its reference at the end of its round, and the object must
  // keep answering with its own.
  for (int i = 0; i < 4; ++i) {
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(module->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Receive()), S_OK);
    Bstr interface_name;
    info->GetDocumentation(MEMBERID_NIL, interface_name.Receive(), nullptr, nullptr, nullptr);
    EXPECT_EQ(interface_name.str(), std::wstring(L"_") + build().class_name);
  }

  // A failing call: DISP_E_EXCEPTION with the error's description.
  qv::Variant r;
  qv::ExcepInfo error;
  // Through IDispatch a failing method answers DISP_E_EXCEPTION, with the HRESULT, description and
  // source moved into the EXCEPINFO.
  EXPECT_EQ(d.Call(L"Get_SourceName", {}, &r, &error), DISP_E_EXCEPTION);
  EXPECT_EQ(error->scode, E_UNEXPECTED);
  EXPECT_EQ(qv::ToWString(error->bstrDescription), L"Get_SourceName: the option settings need InitInstance first");
  EXPECT_EQ(qv::ToWString(error->bstrSource), qv::test::ProgId(build()));

  // Optional parameters left out take their defaults.
  ASSERT_EQ(d.Call(L"Get_CategoryNum", {}, &r), S_OK);
  EXPECT_EQ(r.get().vt, VT_I2);
  EXPECT_EQ(r.get().iVal, count());
  // Only five arguments are given; install is left out and takes its default of false, so the call
  // answers true.
  ASSERT_EQ(d.Call(L"InitInstance", {Str(L"qv-test"), Str(kNoProxy), I4(1000), I4(1000), I4(1000)}, &r), S_OK);
  EXPECT_EQ(r.get().vt, VT_BOOL);
  EXPECT_EQ(r.get().boolVal, VARIANT_TRUE);

  // source_name by reference comes back unchanged.
  Bstr source_name(L"abc");
  VARIANT by_ref;
  VariantInit(&by_ref);
  // A BSTR passed by reference, as a script passes a variable, pointing at the same held pointer
  // as the vtable test.
  by_ref.vt = VT_BSTR | VT_BYREF;
  BSTR held = source_name.get();
  by_ref.pbstrVal = &held;
  std::vector<VARIANT> args = {by_ref};
  DISPPARAMS params{args.data(), nullptr, 1, 0};
  // Locale 0 and no EXCEPINFO or argument-error slot are accepted for a successful call.
  ASSERT_EQ(
      module->Invoke(d.Id(L"Get_CategoryNum"), IID_NULL, 0, DISPATCH_METHOD, &params, r.Receive(), nullptr, nullptr),
      S_OK);
  EXPECT_EQ(r.get().iVal, count());
  EXPECT_EQ(held, source_name.get());
  EXPECT_EQ(source_name.str(), L"abc");

  ASSERT_EQ(d.Call(L"Get_SourceName", {}, &r), S_OK);
  EXPECT_EQ(qv::ToWString(r.get().bstrVal), std::wstring(build().display_name) + L"(東京)");
  ASSERT_EQ(d.Call(L"Get_CategoryName", {I2(1)}, &r), S_OK);
  EXPECT_EQ(qv::ToWString(r.get().bstrVal), build().categories[1]);
  // Arguments of another integer type are converted, as a script passes
  // them. (Wine's ITypeInfo::Invoke hands a null BSTR result on as an
  // empty one, so only the text is checked here.)
  ASSERT_EQ(d.Call(L"Get_CategoryName", {I4(count() + 1)}, &r), S_OK);
  EXPECT_EQ(r.get().vt, VT_BSTR);
  EXPECT_EQ(qv::ToWString(r.get().bstrVal), L"");

  ASSERT_EQ(d.Call(L"Get_CategoryNames", {}, &r), S_OK);
  // Arrays come back typed VT_ARRAY | VT_BSTR, with category names indexed from 0.
  ASSERT_EQ(r.get().vt, VT_ARRAY | VT_BSTR);
  LONG lower = -1;
  EXPECT_EQ(qv::ReadBstrArray(r.get().parray, &lower), build().categories);
  EXPECT_EQ(lower, 0);
  ASSERT_EQ(d.Call(L"Get_Option", {}, &r), S_OK);
  ASSERT_EQ(r.get().vt, VT_ARRAY | VT_BSTR);
  EXPECT_EQ(qv::ReadBstrArray(r.get().parray), (std::vector<std::wstring>{L"", L"0", L"1"}));

  // Category 0 answers false; category 1 answers true though nothing was fetched, as through the
  // vtable.
  ASSERT_EQ(d.Call(L"Make_NewsList", {I2(0)}, &r), S_OK);
  EXPECT_EQ(r.get().boolVal, VARIANT_FALSE);
  ASSERT_EQ(d.Call(L"Make_NewsList", {I2(1)}, &r), S_OK);
  EXPECT_EQ(r.get().boolVal, VARIANT_TRUE);
  ASSERT_EQ(d.Call(L"Get_NewsNum", {I2(1)}, &r), S_OK);
  EXPECT_EQ(r.get().vt, VT_I4);
  EXPECT_EQ(r.get().lVal, 0);
  ASSERT_EQ(d.Call(L"Get_NewsList", {I2(1)}, &r), S_OK);
  EXPECT_EQ(r.get().vt, VT_ARRAY | VT_BSTR);
  // Even the null array of an empty category carries the array type.
  EXPECT_EQ(r.get().parray, nullptr);
  for (const wchar_t* name : {L"Get_Contents", L"Get_URL", L"Get_Title", L"Get_Date"}) {
    // On the empty category each item method still answers a BSTR-typed result.
    ASSERT_EQ(d.Call(name, {I2(1), I4(1)}, &r), S_OK) << qv::test::Narrow(name);
    EXPECT_EQ(r.get().vt, VT_BSTR);
  }
  ASSERT_EQ(d.Call(L"ExitInstance", {}, nullptr), S_OK);
}

// Calls that break the rules of IDispatch, of the module's interface and of
// the class factory: each is refused with the HRESULT that the rules give
// it, hands out nothing, the host keeps running, and the object still
// answers afterwards.
TEST_P(ModuleHostTest, MalformedCallsAreRefused) {
  ComPtr<IListingsModule> module = Create(build());
  ASSERT_TRUE(module);
  Dispatcher d{module.get()};
  // Each refused call gets a fresh result, EXCEPINFO and argument-error slot, and may name an
  // interface other than IID_NULL.
  auto invoke = [&](const wchar_t* name, DISPPARAMS* params, REFIID iid = IID_NULL) {
    qv::Variant r;
    qv::ExcepInfo error;
    UINT arg_error = 0;
    return module->Invoke(d.Id(name), iid, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, r.Receive(), error.get(),
                          &arg_error);
  };
  const std::wstring dll_name = std::wstring(build().class_name) + L".dll";
  // DllGetClassObject is taken from the DLL already loaded by Create, so GetModuleHandleW finds it
  // without a second load.
  auto get_class_object = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(dll_name.c_str()), "DllGetClassObject")));
  ASSERT_NE(get_class_object, nullptr);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(get_class_object(qv::test::ToGuid(build().clsid), IID_IClassFactory, factory.ReceiveVoid()), S_OK);
  // Another build's class, as a registry that names the wrong file would
  // ask for it.
  const ExpectedBuild& other = build().clsid == qv::test::ExpectedBuilds()[0].clsid ? qv::test::ExpectedBuilds()[1]
                                                                                    : qv::test::ExpectedBuilds()[0];
  // The rows that receive a pointer set it to something first, so that a
  // refusal is seen to clear it.
  void* handed_out = nullptr;
  // Passes the HRESULT through after checking that the refused call cleared the pointer it was
  // given.
  auto nothing_handed_out = [&](HRESULT hr) {
    EXPECT_EQ(handed_out, nullptr);
    return hr;
  };
  // no_args claims two arguments with no array, no_names one named argument with no array of
  // names, more_named_than_args one named argument and no arguments at all.
  DISPID named = DISPID_PROPERTYPUT;
  VARIANT two[2];
  VariantInit(&two[0]);
  VariantInit(&two[1]);
  DISPPARAMS no_args{nullptr, nullptr, 2, 0};
  DISPPARAMS no_names{two, nullptr, 2, 1};
  DISPPARAMS more_named_than_args{two, &named, 0, 1};
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  LPOLESTR null_name[] = {nullptr};
  LPOLESTR one_name[] = {const_cast<LPOLESTR>(L"Get_Title")};
  DISPID id = 0;
  // Each of these methods takes at least two arguments, so a count of two with no array must be
  // refused before any is read.
  for (const wchar_t* name : {L"Get_Title", L"Get_Contents", L"Get_URL", L"Get_Date", L"InitInstance"})
    EXPECT_EQ(invoke(name, &no_args), E_INVALIDARG) << qv::test::Narrow(name) << ": two arguments, no argument array";
  struct Row {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT expected;
  };
  const Row rows[] = {
      {"a named argument and no array of names", [&] { return invoke(L"Get_Title", &no_names); }, E_INVALIDARG},
      {"more named arguments than arguments", [&] { return invoke(L"Get_Title", &more_named_than_args); },
       E_INVALIDARG},
      {"no parameter block", [&] { return invoke(L"Get_CategoryNum", nullptr); }, E_INVALIDARG},
      {"names asked for with no array of names",
       [&] { return module->GetIDsOfNames(IID_NULL, nullptr, 1, LOCALE_USER_DEFAULT, &id); }, E_INVALIDARG},
      {"a null name", [&] { return module->GetIDsOfNames(IID_NULL, null_name, 1, LOCALE_USER_DEFAULT, &id); },
       DISP_E_UNKNOWNNAME},
      {"names asked for with nowhere to put the identifiers",
       [&] { return module->GetIDsOfNames(IID_NULL, one_name, 1, LOCALE_USER_DEFAULT, nullptr); }, E_POINTER},
      {"names asked for with an interface identifier other than IID_NULL",
       [&] { return module->GetIDsOfNames(IID_IDispatch, one_name, 1, LOCALE_USER_DEFAULT, &id); },
       DISP_E_UNKNOWNINTERFACE},
      {"a call with an interface identifier other than IID_NULL",
       [&] { return invoke(L"Get_CategoryNum", &none, IID_IDispatch); }, DISP_E_UNKNOWNINTERFACE},
      {"type information other than the first and only",
       [&] {
         // Set to its own address so that a refusal is seen to write null.
         handed_out = &handed_out;
         return nothing_handed_out(
             module->GetTypeInfo(1, LOCALE_USER_DEFAULT, reinterpret_cast<ITypeInfo**>(&handed_out)));
       },
       DISP_E_BADINDEX},
      {"a method of the interface with nowhere to put its result", [&] { return module->Get_SourceName(nullptr); },
       E_POINTER},
      {"the class object of another build's class",
       [&] {
         // This DLL serves only its own class; another build's CLSID must be refused and the out
         // pointer cleared.
         handed_out = &handed_out;
         return nothing_handed_out(get_class_object(qv::test::ToGuid(other.clsid), IID_IClassFactory, &handed_out));
       },
       CLASS_E_CLASSNOTAVAILABLE},
      {"an object asked of the factory with nowhere to put it",
       [&] { return factory->CreateInstance(nullptr, qv::test::ToGuid(build().iid), nullptr); }, E_POINTER},
  };
  // Rows run in order against the same object, each checked for its own HRESULT.
  for (const Row& row : rows) EXPECT_EQ(row.call(), row.expected) << row.what;

  qv::Variant r;
  // After every refusal the object still answers an ordinary call.
  ASSERT_EQ(d.Call(L"Get_CategoryNum", {}, &r), S_OK);
  EXPECT_EQ(r.get().iVal, count());
}

TEST_P(ModuleHostTest, ReleasingTheLastObjectLetsTheDllUnload) {
  ComPtr<IListingsModule> first = Create(build());
  ComPtr<IListingsModule> second = Create(build());
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(Init(first.get()));
  EXPECT_TRUE(Init(second.get()));
  VARIANT_BOOL made = VARIANT_FALSE;
  // The result is ignored; the call only makes the first object attempt its fetches.
  first->Make_NewsList(1, &made);

  const std::wstring file = std::wstring(build().class_name) + L".dll";
  HMODULE dll = GetModuleHandleW(file.c_str());
  ASSERT_NE(dll, nullptr);
  auto can_unload =
      reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(reinterpret_cast<void*>(GetProcAddress(dll, "DllCanUnloadNow")));
  ASSERT_NE(can_unload, nullptr);
  // Either live object holds the DLL.
  EXPECT_EQ(can_unload(), S_FALSE);
  first.reset();
  EXPECT_EQ(can_unload(), S_FALSE);
  EXPECT_EQ(second->ExitInstance(), S_OK);
  // ExitInstance does not release the DLL; only releasing the object does.
  EXPECT_EQ(can_unload(), S_FALSE);
  second.reset();
  // Once the last object is released the DLL may unload, whether or not that object fetched or was
  // exited.
  EXPECT_EQ(can_unload(), S_OK);

  // A server lock holds the DLL as an object does.
  ComPtr<IClassFactory> factory;
  // Holding the class factory alone does not hold the DLL, as the next checks with it alive show.
  ASSERT_EQ(CoGetClassObject(qv::test::ToGuid(build().clsid), CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.ReceiveVoid()),
            S_OK);
  // The class cannot be aggregated: asked for an object inside an outer
  // one, the factory refuses and makes nothing that would hold the DLL.
  void* inner = &inner;
  // An outer unknown makes the factory refuse with CLASS_E_NOAGGREGATION and clear the out pointer
  // set to non-null just before.
  EXPECT_EQ(factory->CreateInstance(factory.get(), IID_IUnknown, &inner), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(inner, nullptr);
  EXPECT_EQ(can_unload(), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(can_unload(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(can_unload(), S_OK);
  // An unlock with no lock before it is refused and leaves the count at
  // zero, so the next lock still holds the DLL.
  EXPECT_EQ(factory->LockServer(FALSE), E_UNEXPECTED);
  EXPECT_EQ(can_unload(), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(can_unload(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(can_unload(), S_OK);

  // An interface the object does not have: refused, and nothing handed out.
  ComPtr<IUnknown> none;
  // The object only offers its own interfaces; IPersist is refused and nothing is handed out.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPersist, none.ReceiveVoid()), E_NOINTERFACE);
  EXPECT_FALSE(none);
}

// One instance of every parameterised test for each expected build, named by BuildName.
INSTANTIATE_TEST_SUITE_P(Builds, ModuleHostTest, ::testing::ValuesIn(qv::test::ExpectedBuilds()), BuildName);

// Registering and unregistering leave the registry as it was.
TEST(RegistrationTest, UnregistrationRestoresTheRegistry) {
  qv::ScopedCoInit com;
  for (const auto& build : qv::test::ExpectedBuilds()) {
    SCOPED_TRACE(qv::test::Narrow(build.class_name));
    // From a clean state: a run that was killed may have left a registration.
    // Unregistration leaves none of the keys that registration owns.
    EXPECT_EQ(qv::test::Regsvr32(build, true), 0u);
    auto before = qv::test::RegistrySnapshot(build);
    // In the clean state none of the build's registry keys exist.
    EXPECT_EQ(before, (std::map<std::wstring, std::wstring>{}));
    EXPECT_EQ(qv::test::Regsvr32(build, false), 0u);
    EXPECT_GT(qv::test::RegistrySnapshot(build).size(), before.size());
    EXPECT_EQ(qv::test::Regsvr32(build, true), 0u);
    // After one register and unregister round the registry matches the clean state exactly.
    EXPECT_EQ(qv::test::RegistrySnapshot(build), before);
    // Unregistering what is not registered succeeds and changes nothing.
    EXPECT_EQ(qv::test::Regsvr32(build, true), 0u);
    EXPECT_EQ(qv::test::RegistrySnapshot(build), before);
  }
}

// A morvek module end to end: registered, created by ProgID, fetching a
// sample programme table from the loopback server through its own parser.
TEST(ModuleEndToEndTest, MorvekModuleFetchesOnceAndAnswersFromItsProgrammes) {
  qv::ScopedCoInit com;
  qv::test::TempDir dir;
  qv::test::ScopedCurrentDir cd(dir.path());
  // Unlike the suite above, this test registers only the morvek build and unregisters it at the
  // end.
  const ExpectedBuild& build = qv::test::ExpectedBuildNamed(L"qv_morvek_radio");
  ASSERT_EQ(qv::test::Regsvr32(build, false), 0u);

  // Today's broadcast day begins at 05:00; the module reads the same clock.
  qv::LocalDateTime now = qv::Now();
  // Before 05:00 the broadcast day is still the previous date: at 03:00 the page asked for is
  // yesterday's.
  std::wstring day = qv::FormatDate(now.hour < 5 ? qv::AddDays(now, -1) : now);
  // The formatted date loses its slashes before it goes into sdate.
  day.erase(std::remove(day.begin(), day.end(), L'/'), day.end());
  // The route must match the parser's request text exactly, including area=008, the default local
  // code, and the fixed hour range.
  const std::wstring url = std::wstring(QV_MORVEK_SITE_ROOT) + L"tv.php?mode=06&site=007&category=rn&sdate=" + day +
                           L"&shour=05&lhour=24&area=008&stationbar=7,13,18&template=program";
  qv::test::TestServer server;
  // The sample programme table is served as the page for that one address.
  server.Route(url, qv::test::Reply::File(L"samples/morvek/tokyo_day.html"));
  {
    ComPtr<IListingsModule> module = Create(build);
    ASSERT_TRUE(module);
    // A failed assertion inside the lambda returns from the lambda only, not from the test.
    auto init = [&] {
      VARIANT_BOOL ok = VARIANT_FALSE;
      ASSERT_EQ(
          module->InitInstance(Bstr(L"qv-test").get(), Bstr(server.Proxy()).get(), 5000, 5000, 5000, nullptr, &ok),
          S_OK);
      EXPECT_EQ(ok, VARIANT_TRUE);
    };
    init();
    VARIANT_BOOL made = VARIANT_FALSE;
    ASSERT_EQ(module->Make_NewsList(1, &made), S_OK);
    EXPECT_EQ(made, VARIANT_TRUE);
    // A page that parses gives one request, not the three of failing attempts.
    EXPECT_EQ(server.Requests().size(), 1u);

    // Before a list is built the count is that of the parsed programmes;
    // Get_NewsList builds the list of those not yet ended (a column's last
    // programme always among them), and the count follows it.
    LONG parsed = 0;
    ASSERT_EQ(module->Get_NewsNum(1, &parsed), S_OK);
    ASSERT_GE(parsed, 1);
    SafeArray list;
    ASSERT_EQ(module->Get_NewsList(1, list.Receive()), S_OK);
    LONG lower = 0;
    std::vector<std::wstring> lines = Elements(list.get(), &lower);
    // The programme list is indexed from 1, unlike the category names and options, which start at
    // 0.
    EXPECT_EQ(lower, 1);
    ASSERT_FALSE(lines.empty());
    LONG num = 0;
    ASSERT_EQ(module->Get_NewsNum(1, &num), S_OK);
    // After Get_NewsList the count is the built list's length, no longer that of all parsed
    // programmes.
    ASSERT_EQ(static_cast<LONG>(lines.size()), num);
    Bstr text;
    ASSERT_EQ(module->Get_Title(1, 1, text.Receive()), S_OK);
    EXPECT_EQ(text.str(), lines[0]);
    // The last programme's date is an hour and minute, five characters with a colon in the middle.
    ASSERT_EQ(module->Get_Date(1, num, text.Receive()), S_OK);
    EXPECT_EQ(text.str().size(), 5u);
    EXPECT_EQ(text.str()[2], L':');
    ASSERT_EQ(module->Get_Contents(1, 1, text.Receive()), S_OK);
    EXPECT_FALSE(text.is_null());
    // In range Get_URL is an empty BSTR, past the end a null one.
    ASSERT_EQ(module->Get_URL(1, 1, text.Receive()), S_OK);
    // In range Get_URL answers a non-null empty BSTR; one past the count a null one.
    EXPECT_FALSE(text.is_null());
    EXPECT_EQ(text.str(), L"");
    ASSERT_EQ(module->Get_URL(1, num + 1, text.Receive()), S_OK);
    EXPECT_TRUE(text.is_null());
    ASSERT_EQ(module->Get_Title(1, num + 1, text.Receive()), S_OK);
    EXPECT_TRUE(text.is_null());

    // Held programmes answer without a fetch, also after ExitInstance.
    ASSERT_EQ(module->Make_NewsList(1, &made), S_OK);
    ASSERT_EQ(module->ExitInstance(), S_OK);
    ASSERT_EQ(module->Make_NewsList(1, &made), S_OK);
    EXPECT_EQ(made, VARIANT_TRUE);
    ASSERT_EQ(module->Get_Title(1, 1, text.Receive()), S_OK);
    EXPECT_EQ(text.str(), lines[0]);
    EXPECT_EQ(server.Requests().size(), 1u);

    // A second InitInstance discards them; the next Make_NewsList fetches.
    init();
    ASSERT_EQ(module->Get_NewsNum(1, &num), S_OK);
    EXPECT_EQ(num, 0);
    ASSERT_EQ(module->Make_NewsList(1, &made), S_OK);
    // Only the second InitInstance led to a second request.
    EXPECT_EQ(server.Requests().size(), 2u);
  }
  EXPECT_EQ(qv::test::Regsvr32(build, true), 0u);
}

}  // namespace
