#include "engine/RegistryWalk.h"

#include <vector>

#include "base/UniqueResource.h"
#include "engine/RegistryAccess.h"

namespace {

constexpr DWORD kMaxKeyName = 260;
constexpr DWORD kMaxValueName = 16383;
constexpr REGSAM kWalkAccess = KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;

// A name with a NUL inside (possible through the native interface) cannot
// be named through this one: cut at the NUL it would name another key or
// value.
bool HasNulInside(const std::wstring& name) { return name.find(L'\0') != std::wstring::npos; }

}  // namespace

// Checked on the link itself, opened as a link.
bool IsRegistryLink(HKEY parent, const std::wstring& subkey) {
    UniqueHKey link;
    if (RegOpenKeyExW(parent, subkey.c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, link.put()) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE;
    return RegQueryValueExW(link.get(), L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
           type == REG_LINK;
}

bool RegistryLinkOnTheWay(HKEY root, const std::wstring& base, const std::wstring& path) {
    const int baseLength = static_cast<int>(base.size());
    if (path.size() <= base.size() || path[base.size()] != L'\\' ||
        CompareStringOrdinal(path.c_str(), baseLength, base.c_str(), baseLength, TRUE) != CSTR_EQUAL)
        return false;
    for (size_t end = path.find(L'\\', base.size() + 1);; end = path.find(L'\\', end + 1)) {
        if (IsRegistryLink(root, path.substr(0, end))) return true;
        if (end == std::wstring::npos) return false;
    }
}

bool RegistryKeyWalkable(HKEY root, const std::wstring& path) {
    if (!root) return false;
    UniqueHKey key;
    const LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put());
    return status == ERROR_SUCCESS || status == ERROR_ACCESS_DENIED;
}

void WalkRegistryKey(HKEY root, const std::wstring& path, IRegistryWalkSink& sink) {
    // Declared first so that the key closes before the saved access list
    // goes back.
    CRegistryAccessTakeover takeover;
    UniqueHKey key;
    LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, kWalkAccess, key.put());
    if (status == ERROR_ACCESS_DENIED && takeover.Take(root, path))
        status = RegOpenKeyExW(root, path.c_str(), 0, kWalkAccess, key.put());
    if (status != ERROR_SUCCESS) return;

    DWORD subkeys = 0, values = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return;

    std::vector<wchar_t> name(kMaxValueName + 1);
    for (DWORD i = 0; i < subkeys && !sink.Cancelled(); ++i) {
        DWORD length = kMaxKeyName + 1;
        if (RegEnumKeyExW(key.get(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        const std::wstring subkey(name.data(), length);
        if (HasNulInside(subkey)) continue;
        // Neither entered nor reported: its contents, and through it the key
        // it leads to, lie outside the walked key.
        if (IsRegistryLink(key.get(), subkey)) continue;
        WalkRegistryKey(root, path + L'\\' + subkey, sink);
        sink.FoundKey(path, subkey);
    }
    for (DWORD i = 0; i < values && !sink.Cancelled(); ++i) {
        DWORD length = kMaxValueName + 1;
        if (RegEnumValueW(key.get(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        const std::wstring value(name.data(), length);
        if (!HasNulInside(value)) sink.FoundValue(path, value);
    }
}
