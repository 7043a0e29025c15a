#pragma once
#include "app/AppConfig.h"

// The preferences store of the cleaner: the general preferences plus how
// found traces and shredded files are overwritten, whether the two
// confirmations are shown, and whether a scan erases what it found.
class CCleanAppConfig : public CAppConfig {
public:
    CCleanAppConfig(HMODULE module, std::wstring companyName, std::wstring appName);

protected:
    void ReadCustom(const std::wstring& name, const std::wstring& value) override;
    void WriteCustom(pugi::xml_node config) override;
    int GetCustomNumber(int id) override;
    void SetCustomNumber(int id, int value) override;
    std::optional<std::wstring> GetCustomText(int id) override;
    void SetCustomText(int id, const std::wstring& text) override;

private:
    int m_eraseMode = 1;   // overwrite passes of the shredder
    int m_cleanMode = 0;   // overwrite passes when found traces are erased
    bool m_scanEraseNoShow = false;
    bool m_shredNoShow = false;
    bool m_autoClean = false;
};
