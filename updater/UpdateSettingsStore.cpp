#include "updater/UpdateSettingsStore.h"

#include "app/Registry.h"
#include "base/UniqueResource.h"
#include "updater/ProductConfig.h"

bool CUpdateSettingsStore::ReadBinary(const wchar_t* name, void* data, DWORD size) const {
    if (m_key.empty()) return false;
    UniqueHKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return false;
    DWORD type = 0, got = 0;
    if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &got) != ERROR_SUCCESS || type != REG_BINARY ||
        got != size)
        return false;
    return RegQueryValueExW(key.get(), name, nullptr, &type, static_cast<BYTE*>(data), &got) == ERROR_SUCCESS &&
           got == size;
}

void CUpdateSettingsStore::WriteBinary(const wchar_t* name, const void* data, DWORD size) const {
    if (m_key.empty()) return;
    UniqueHKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return;
    (void)RegSetValueExW(key.get(), name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
}

LastUpdateValue CUpdateSettingsStore::ReadLastUpdate() const {
    LastUpdateValue value;
    if (m_key.empty()) return value;
    UniqueHKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return value;
    value.keyOpened = true;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.get(), updatereg::kLastUpdate, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size > (1u << 16))
        return value;
    std::string bytes(size, '\0');
    if (RegQueryValueExW(key.get(), updatereg::kLastUpdate, nullptr, &type,
                         size ? reinterpret_cast<BYTE*>(&bytes[0]) : nullptr, &size) != ERROR_SUCCESS)
        return value;
    // A binary value too short to hold a time counts as unreadable; only the
    // first eight bytes of a longer one count.
    if (type == REG_BINARY && size < 8) return value;
    value.read = true;
    value.binary = type == REG_BINARY;
    if (value.binary) memcpy(&value.seconds, bytes.data(), 8);
    return value;
}

void CUpdateSettingsStore::WriteLastUpdate(long long seconds) const {
    WriteBinary(updatereg::kLastUpdate, &seconds, sizeof(seconds));
}

std::wstring CUpdateSettingsStore::ReadCommand() const {
    if (m_key.empty()) return std::wstring();
    return ReadRegText(HKEY_CURRENT_USER, m_key, updatereg::kCommand);
}

void CUpdateSettingsStore::WriteCommand(const std::wstring& command) const {
    if (m_key.empty()) return;
    (void)WriteRegText(HKEY_CURRENT_USER, m_key, updatereg::kCommand, command);
}

bool CUpdateSettingsStore::ReadCloseWindow() const {
    DWORD value = 1;
    if (!ReadBinary(updatereg::kCloseUpdateWindow, &value, sizeof(value))) {
        // Written as a DWORD by other versions: take that too.
        UniqueHKey key;
        DWORD type = 0, size = sizeof(value);
        if (m_key.empty() || RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS ||
            RegQueryValueExW(key.get(), updatereg::kCloseUpdateWindow, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                             &size) != ERROR_SUCCESS ||
            size != sizeof(value))
            return true;
    }
    return value != 0;
}

void CUpdateSettingsStore::WriteCloseWindow(bool close) const {
    const DWORD value = close ? 1 : 0;
    WriteBinary(updatereg::kCloseUpdateWindow, &value, sizeof(value));
}

std::optional<WINDOWPLACEMENT> CUpdateSettingsStore::ReadPlacement() const {
    WINDOWPLACEMENT placement{};
    if (!ReadBinary(updatereg::kWindowPlacement, &placement, sizeof(placement)) ||
        placement.length != sizeof(placement))
        return std::nullopt;
    return placement;
}

void CUpdateSettingsStore::WritePlacement(const WINDOWPLACEMENT& placement) const {
    WriteBinary(updatereg::kWindowPlacement, &placement, sizeof(placement));
}
