#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "updater/UpdateStartup.h"

// The updater's own values under HKEY_CURRENT_USER\<UPDATE_REG_SETTINGS>.
// Registry failures are not reported: reads fall back, writes are dropped.
// Without a key name (a settings.xml that names none) nothing is stored or
// read: the values never land in HKEY_CURRENT_USER itself.
class CUpdateSettingsStore {
public:
    explicit CUpdateSettingsStore(std::wstring key) : m_key(std::move(key)) {}

    LastUpdateValue ReadLastUpdate() const;
    void WriteLastUpdate(long long seconds) const;  // REG_BINARY, 8 bytes

    // The one-slot mailbox "command"; empty when absent or unreadable.
    std::wstring ReadCommand() const;
    void WriteCommand(const std::wstring& command) const;

    // "CloseUpdateWindow": true when absent.
    bool ReadCloseWindow() const;
    void WriteCloseWindow(bool close) const;  // 4 bytes, REG_BINARY

    std::optional<WINDOWPLACEMENT> ReadPlacement() const;
    void WritePlacement(const WINDOWPLACEMENT& placement) const;

    const std::wstring& Key() const { return m_key; }

private:
    bool ReadBinary(const wchar_t* name, void* data, DWORD size) const;
    void WriteBinary(const wchar_t* name, const void* data, DWORD size) const;

    std::wstring m_key;
};
