#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include <pugixml.hpp>

// The preferences store of the program: general preferences addressed by
// PrefId numbers, kept in "AppPreferencesU.dat" (an XML document in the
// all-users application data folder, below the company and application
// names), and the links of the skin with the affiliate suffix. Derived classes
// add their own preferences through the six hooks.
//
// Owned by the main window and used on the user-interface thread only.
class CAppConfig {
public:
    CAppConfig(HMODULE module, std::wstring companyName, std::wstring appName);
    virtual ~CAppConfig() = default;
    CAppConfig(const CAppConfig&) = delete;
    CAppConfig& operator=(const CAppConfig&) = delete;

    // Reads the file (a missing or malformed file leaves the defaults) into
    // the store and the placement record, which the caller zeroes first;
    // then loads the links.
    void LoadPreferences(WINDOWPLACEMENT& placement);
    // Writes the file with the window's current placement. The previous file
    // is replaced only once the new one is completely written.
    void SavePreferences(HWND window);
    // The same with a given placement; returns whether the file was written.
    [[nodiscard]] bool SavePreferences(const WINDOWPLACEMENT& placement);

    int GetNumber(int id);
    void SetNumber(int id, int value);
    std::optional<std::wstring> GetText(int id);

    // Reads the support, company and help links from the skin and appends
    // "&uid=" with the affiliate identifier of the registry ("0" without one).
    void LoadLinks();

    // Full path of "AppPreferencesU.dat"; empty when the all-users
    // application data folder cannot be determined.
    std::wstring PreferencesPath() const;

    bool IsFirstRun() const { return m_firstRun; }
    LONGLONG LastUpdateCheck() const { return m_lastUpdateCheck; }
    const std::wstring& CompanyName() const { return m_companyName; }
    const std::wstring& AppName() const { return m_appName; }

protected:
    // An element of the file that the base does not know: its name (empty
    // for text standing directly inside "config") and its text.
    virtual void ReadCustom(const std::wstring& name, const std::wstring& value) = 0;
    // Appends the derived class's elements to the "config" element being saved.
    virtual void WriteCustom(pugi::xml_node config) = 0;
    virtual int GetCustomNumber(int id) = 0;
    virtual void SetCustomNumber(int id, int value) = 0;
    virtual std::optional<std::wstring> GetCustomText(int id) = 0;
    virtual void SetCustomText(int id, const std::wstring& text) = 0;

private:
    void ReadElement(pugi::xml_node node, WINDOWPLACEMENT& placement);

    std::wstring m_companyName;
    std::wstring m_appName;
    std::wstring m_programFolder;
    HMODULE m_module = nullptr;
    bool m_firstRun = true;
    LONGLONG m_lastUpdateCheck = 0;
    std::wstring m_supportUrl;
    std::wstring m_companyUrl;
    std::wstring m_helpUrl;
    std::wstring m_affiliateSuffix;
    bool m_autoCheckUpdates = true;
    bool m_askBeforeDownload = true;
};

// Registry key under HKEY_CURRENT_USER that holds the "AffiliateID" text.
extern const wchar_t kAffiliateKey[];

// "&uid=" followed by the affiliate identifier, with every character outside
// letters, digits and "-._~" percent-encoded so that the identifier cannot
// change the link it is appended to.
std::wstring AffiliateSuffix(const std::wstring& affiliateId);
