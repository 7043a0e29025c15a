#include "engine/TraceRemoval.h"

#include <wininet.h>

#include <vector>

#include "base/UniqueResource.h"
#include "engine/RecycleBin.h"
#include "engine/RegistryAccess.h"
#include "engine/RegistryWalk.h"
#include "engine/ShredderRandom.h"

namespace {

bool ValueGone(HKEY root, const std::wstring& key, const std::wstring& value) {
    UniqueHKey handle;
    const LSTATUS status = RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, handle.put());
    if (status == ERROR_FILE_NOT_FOUND) return true;
    if (status != ERROR_SUCCESS) return false;
    return RegQueryValueExW(handle.get(), value.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND;
}

bool DeleteValueAs(HKEY root, const std::wstring& key, const std::wstring& value) {
    UniqueHKey handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE, handle.put()) == ERROR_SUCCESS)
        RegDeleteValueW(handle.get(), value.c_str());
    handle.reset();
    return ValueGone(root, key, value);
}

struct UrlCacheFindTraits {
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { FindCloseUrlCache(h); }
};

}  // namespace

bool RemoveRegistryValue(HKEY root, const std::wstring& key, const std::wstring& value, CShredderRandom& random) {
    if (!root) return false;
    UniqueHKey handle;
    const LSTATUS status = RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, handle.put());
    if (status == ERROR_ACCESS_DENIED) {
        CRegistryAccessTakeover takeover;
        takeover.Take(root, key);
        return DeleteValueAs(root, key, value);
    }
    if (status != ERROR_SUCCESS) return ValueGone(root, key, value);

    DWORD size = 0;
    if (RegQueryValueExW(handle.get(), value.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
        std::vector<BYTE> noise(size);
        for (auto& byte : noise) byte = static_cast<BYTE>(random.NextAlnum());
        RegSetValueExW(handle.get(), value.c_str(), 0, REG_BINARY, noise.data(), size);
    }
    RegDeleteValueW(handle.get(), value.c_str());
    handle.reset();
    return ValueGone(root, key, value);
}

bool RemoveRegistryKey(HKEY root, const std::wstring& key) {
    // A key that has become a link since the scan: deleting it would delete
    // the key it leads to.
    if (!root || IsRegistryLink(root, key)) return false;
    LSTATUS status = RegDeleteKeyW(root, key.c_str());
    if (status == ERROR_ACCESS_DENIED) {
        CRegistryAccessTakeover takeover;
        if (takeover.Take(root, key)) status = RegDeleteKeyW(root, key.c_str());
    }
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool SplitIniValueName(const std::wstring& valueName, std::wstring& section, std::wstring& key) {
    const size_t close = valueName.find(L']');
    if (close == std::wstring::npos) return false;
    const size_t open = (!valueName.empty() && valueName[0] == L'[') ? 1 : 0;
    section = valueName.substr(open, close - open);
    key = valueName.substr(close + 1);
    return true;
}

std::wstring ReadIniValue(const std::wstring& file, const std::wstring& valueName) {
    std::wstring section, key;
    // An empty key would read the names of every key of the section; a file
    // named without a full path would be looked for in the Windows folder.
    if (!IsAbsoluteFileSystemPath(file) || !SplitIniValueName(valueName, section, key) || key.empty()) return {};
    wchar_t buffer[MAX_PATH] = L"";
    GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer, MAX_PATH, file.c_str());
    return buffer;
}

bool ClearIniValue(const std::wstring& file, const std::wstring& valueName) {
    std::wstring section, key;
    if (!IsAbsoluteFileSystemPath(file) || !SplitIniValueName(valueName, section, key) || key.empty()) return false;
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), L"", file.c_str()) != 0;
}

void PruneUrlCacheIndex() {
    std::vector<BYTE> buffer(4096);
    auto entry = [&] { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data()); };
    DWORD size = static_cast<DWORD>(buffer.size());
    UniqueResource<UrlCacheFindTraits> find(FindFirstUrlCacheEntryW(nullptr, entry(), &size));
    if (!find && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(size);
        find.reset(FindFirstUrlCacheEntryW(nullptr, entry(), &size));
    }
    if (!find) return;
    for (;;) {
        const INTERNET_CACHE_ENTRY_INFOW* info = entry();
        if (info->lpszLocalFileName && info->lpszLocalFileName[0] &&
            GetFileAttributesW(info->lpszLocalFileName) == INVALID_FILE_ATTRIBUTES && info->lpszSourceUrlName)
            DeleteUrlCacheEntryW(info->lpszSourceUrlName);
        size = static_cast<DWORD>(buffer.size());
        if (FindNextUrlCacheEntryW(find.get(), entry(), &size)) continue;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return;
        buffer.resize(size);
        if (!FindNextUrlCacheEntryW(find.get(), entry(), &size)) return;
    }
}
