#include "app/InstallInfo.h"

#include "app/Registry.h"
#include "base/UniqueResource.h"

namespace {

const wchar_t kInstallTime[] = L"InstallTime";
const wchar_t kInstallName[] = L"KOVNET_INST_NAME";
const wchar_t kSourceId[] = L"KOVNET_SID";

bool WriteInstallTime(const std::wstring& productKey) {
    UniqueHKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, productKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG value = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return RegSetValueExW(key.get(), kInstallTime, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof(value)) == ERROR_SUCCESS;
}

}  // namespace

std::wstring ProductKeyPath(const std::wstring& companyName, const std::wstring& appName) {
    if (companyName.empty() || appName.empty()) return std::wstring();
    return L"Software\\" + companyName + L"\\" + appName;
}

std::optional<std::wstring> PartnerSourceId(const std::wstring& installName) {
    const size_t separator = installName.find_last_of(L"\\/");
    const std::wstring fileName = separator == std::wstring::npos ? installName : installName.substr(separator + 1);
    const size_t first = fileName.find(L'_');
    if (first == std::wstring::npos) return std::nullopt;
    const size_t second = fileName.find(L'_', first + 1);
    if (second == std::wstring::npos) return std::nullopt;
    return fileName.substr(first + 1, second - first - 1);
}

bool RecordInstallInfo(const std::wstring& companyName, const std::wstring& appName) {
    const std::wstring productKey = ProductKeyPath(companyName, appName);
    if (productKey.empty()) return false;
    bool ok = WriteInstallTime(productKey);
    const std::wstring installName = ReadRegText(HKEY_CURRENT_USER, productKey, kInstallName);
    ok = WriteRegText(HKEY_CURRENT_USER, productKey, kInstallName, std::wstring()) == ERROR_SUCCESS && ok;
    if (!installName.empty()) {
        if (const std::optional<std::wstring> sourceId = PartnerSourceId(installName))
            ok = WriteRegText(HKEY_CURRENT_USER, productKey, kSourceId, *sourceId) == ERROR_SUCCESS && ok;
    }
    return ok;
}

std::optional<ULONGLONG> ReadInstallTime(const std::wstring& companyName, const std::wstring& appName) {
    const std::wstring productKey = ProductKeyPath(companyName, appName);
    if (productKey.empty()) return std::nullopt;
    return ReadRegQword(HKEY_LOCAL_MACHINE, productKey, kInstallTime);
}
