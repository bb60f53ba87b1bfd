/*
 * Writes and removes the HKEY_CLASSES_ROOT entries and the type library registration that make a
 * module DLL creatable by CLSID and ProgID. Registration writes the class keys first, then
 * registers the type library from the DLL's own path. Any failure undoes everything through
 * ServerUnregister and answers SELFREG_E_CLASS. Unregistration accepts missing keys and an
 * unregistered library, so it can also clean up after a partial registration.
 */
#include "module/com_registration.h"

#include <oleauto.h>
#include <olectl.h>

#include <string>

#include "core/error.h"
#include "core/ole.h"
#include "core/unique_handle.h"
#include "module/com_edge.h"
#include "module/com_server.h"

namespace qv {
namespace {

// The key is created if it is absent, and a null `name` writes the key's default value. The size
// counts the terminating null that REG_SZ data carries.
void SetRegString(const std::wstring& subkey, const wchar_t* name, const std::wstring& value) {
  RegKey key;
  LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, key.Receive(), nullptr);
  if (status == ERROR_SUCCESS)
    status = RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS)
    throw Error(HRESULT_FROM_WIN32(status), L"HKEY_CLASSES_ROOT\\" + subkey + L" cannot be written");
}

void DeleteRegTree(const std::wstring& subkey) {
  LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, subkey.c_str());
  if (status == ERROR_SUCCESS) status = RegDeleteKeyW(HKEY_CLASSES_ROOT, subkey.c_str());
  // A key that is already gone counts as removed, so cleaning up after a partial registration does
  // not fail.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    throw Error(HRESULT_FROM_WIN32(status), L"HKEY_CLASSES_ROOT\\" + subkey + L" cannot be removed");
}

std::wstring GuidText(const GUID& guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

// UnRegisterTypeLib must name the platform kind the library was registered under, and this follows
// the build's pointer size.
constexpr SYSKIND kSysKind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;

}  // namespace

HRESULT ServerUnregister(const BuildInfo& build, HINSTANCE) {
  HRESULT hr = ComEdge(build, L"DllUnregisterServer", [&] {
    // Unregistering what is not registered succeeds and changes nothing.
    ComPtr<ITypeLib> registered;
    if (SUCCEEDED(LoadRegTypeLib(build.libid, 1, 0, 0, registered.Receive()))) {
      // Loading only checks that version 1.0 is registered, and the reference is dropped before
      // unregistering.
      registered.reset();
      CheckHr(UnRegisterTypeLib(build.libid, 1, 0, 0, kSysKind), L"the type library cannot be unregistered");
    }
    DeleteRegTree(L"CLSID\\" + GuidText(build.clsid));
    DeleteRegTree(build.prog_id);
  });
  return SUCCEEDED(hr) ? S_OK : SELFREG_E_CLASS;
}

HRESULT ServerRegister(const BuildInfo& build, HINSTANCE instance) {
  HRESULT hr = ComEdge(build, L"DllRegisterServer", [&] {
    const std::wstring path = ModulePath(instance);
    const std::wstring clsid_key = L"CLSID\\" + GuidText(build.clsid);
    SetRegString(clsid_key, nullptr, build.class_name);
    SetRegString(clsid_key + L"\\InprocServer32", nullptr, path);
    SetRegString(clsid_key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
    SetRegString(clsid_key + L"\\ProgID", nullptr, build.prog_id);
    SetRegString(clsid_key + L"\\TypeLib", nullptr, GuidText(build.libid));
    SetRegString(build.prog_id, nullptr, build.class_name);
    SetRegString(std::wstring(build.prog_id) + L"\\CLSID", nullptr, GuidText(build.clsid));

    // RegisterTypeLib also registers the interface, for marshalling through
    // the type library.
    ComPtr<ITypeLib> library;
    CheckHr(LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.Receive()), L"the type library cannot be loaded");
    CheckHr(RegisterTypeLib(library.get(), const_cast<OLECHAR*>(path.c_str()), nullptr),
            L"the type library cannot be registered");
  });
  if (SUCCEEDED(hr)) return S_OK;
  // This removes whatever was written before the failure, and its own outcome is ignored.
  ServerUnregister(build, instance);
  return SELFREG_E_CLASS;
}

}  // namespace qv
