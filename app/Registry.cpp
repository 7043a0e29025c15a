#include "app/Registry.h"

#include <vector>

#include "base/UniqueResource.h"

namespace {

// Upper bound for a text value; anything larger is treated as unreadable.
constexpr DWORD kMaxTextBytes = 1u << 20;

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Turns the raw bytes of a string value into text, tolerating a missing
// terminator and an odd byte count.
std::wstring TextFromBytes(const std::vector<BYTE>& data, DWORD type) {
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
    if (type != REG_MULTI_SZ) return text.substr(0, text.find(L'\0'));
    std::wstring joined;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(L'\0', start);
        const std::wstring entry = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (entry.empty()) break;  // the empty entry ends the list
        if (!joined.empty()) joined += L", ";
        joined += entry;
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return joined;
}

}  // namespace

std::wstring ReadRegText(HKEY root, const std::wstring& subKey, const wchar_t* name, const std::wstring& fallback) {
    UniqueHKey key;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return fallback;
    // The value may grow between asking for its size and reading it; try again then.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0, size = 0;
        if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return fallback;
        if (!IsTextType(type) || size > kMaxTextBytes) return fallback;
        std::vector<BYTE> data(size);
        const LSTATUS status =
            RegQueryValueExW(key.get(), name, nullptr, &type, data.empty() ? nullptr : data.data(), &size);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS || !IsTextType(type)) return fallback;
        data.resize(size);
        return TextFromBytes(data, type);
    }
    return fallback;
}

LSTATUS WriteRegText(HKEY root, const std::wstring& subKey, const wchar_t* name, const std::wstring& text) {
    UniqueHKey key;
    LSTATUS status = RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                     nullptr, key.put(), nullptr);
    if (status != ERROR_SUCCESS) return status;
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
}

std::optional<ULONGLONG> ReadRegQword(HKEY root, const std::wstring& subKey, const wchar_t* name) {
    UniqueHKey key;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return std::nullopt;
    ULONGLONG value = 0;
    DWORD type = 0, size = sizeof(value);
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_QWORD || size != sizeof(value))
        return std::nullopt;
    return value;
}
