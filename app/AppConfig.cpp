#include "app/AppConfig.h"

#include <shlobj.h>

#include <cwchar>

#include "app/PrefId.h"
#include "app/Registry.h"
#include "base/FileBytes.h"
#include "ui/Skin.h"
#include "ui/SkinText.h"

const wchar_t kAffiliateKey[] = L"Software\\Kovnet\\Affiliate Program";

namespace {

const wchar_t kFileName[] = L"AppPreferencesU.dat";

std::wstring FolderPath(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return std::wstring();
    return path;
}

// Creates base\company and base\company\app; failures are ignored.
void CreateAppFolders(const std::wstring& base, const std::wstring& company, const std::wstring& app) {
    if (base.empty() || company.empty() || app.empty()) return;
    CreateDirectoryW((base + L"\\" + company).c_str(), nullptr);
    CreateDirectoryW((base + L"\\" + company + L"\\" + app).c_str(), nullptr);
}

bool NameIs(const wchar_t* name, const wchar_t* expected) { return _wcsicmp(name, expected) == 0; }

// The ten attributes of the placement record in the order of the file:
// flags, the minimised and maximised positions, the normal rectangle and
// the show command.
const wchar_t* const kPlacementNames[10] = {L"flags", L"minposx", L"minposy", L"maxposx", L"maxposy",
                                            L"left",  L"top",     L"right",   L"bottom",  L"showcmd"};

// The member behind attribute index 1 to 8 (signed coordinates).
LONG* SignedField(WINDOWPLACEMENT& wp, int index) {
    switch (index) {
    case 1: return &wp.ptMinPosition.x;
    case 2: return &wp.ptMinPosition.y;
    case 3: return &wp.ptMaxPosition.x;
    case 4: return &wp.ptMaxPosition.y;
    case 5: return &wp.rcNormalPosition.left;
    case 6: return &wp.rcNormalPosition.top;
    case 7: return &wp.rcNormalPosition.right;
    case 8: return &wp.rcNormalPosition.bottom;
    default: return nullptr;
    }
}

// The member behind attribute index 0 and 9 (unsigned flags and show command).
UINT* UnsignedField(WINDOWPLACEMENT& wp, int index) {
    if (index == 0) return &wp.flags;
    if (index == 9) return &wp.showCmd;
    return nullptr;
}

void ReadPlacement(pugi::xml_node node, WINDOWPLACEMENT& wp) {
    for (int i = 0; i < 10; ++i) {
        const pugi::xml_attribute attribute = node.attribute(kPlacementNames[i]);
        const long value = attribute ? ParseDecimalLong(attribute.value()) : 0;
        if (LONG* field = SignedField(wp, i)) *field = value;
        if (UINT* field = UnsignedField(wp, i)) *field = static_cast<UINT>(value);
    }
    // A window is never brought back minimised.
    if (wp.showCmd == SW_SHOWMINIMIZED || wp.showCmd == SW_MINIMIZE) wp.showCmd = SW_SHOWNORMAL;
}

void WritePlacement(pugi::xml_node node, const WINDOWPLACEMENT& source) {
    WINDOWPLACEMENT wp = source;
    for (int i = 0; i < 10; ++i) {
        pugi::xml_attribute attribute = node.append_attribute(kPlacementNames[i]);
        if (const LONG* field = SignedField(wp, i)) attribute.set_value(static_cast<long>(*field));
        if (const UINT* field = UnsignedField(wp, i)) attribute.set_value(static_cast<unsigned long>(*field));
    }
}

struct StringWriter : pugi::xml_writer {
    std::string bytes;
    void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
};

}  // namespace

std::wstring AffiliateSuffix(const std::wstring& affiliateId) {
    std::wstring suffix = L"&uid=";
    for (wchar_t c : affiliateId) {
        if ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'-' ||
            c == L'.' || c == L'_' || c == L'~') {
            suffix += c;
            continue;
        }
        char utf8[4];
        const int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, utf8, sizeof(utf8), nullptr, nullptr);
        for (int i = 0; i < n; ++i) {
            wchar_t hex[4];
            swprintf(hex, 4, L"%%%02X", static_cast<unsigned char>(utf8[i]));
            suffix += hex;
        }
    }
    return suffix;
}

CAppConfig::CAppConfig(HMODULE module, std::wstring companyName, std::wstring appName)
    : m_companyName(std::move(companyName)), m_appName(std::move(appName)), m_module(module) {
    CreateAppFolders(FolderPath(CSIDL_APPDATA), m_companyName, m_appName);
    CreateAppFolders(FolderPath(CSIDL_COMMON_APPDATA), m_companyName, m_appName);
    m_programFolder = ModuleFolder(m_module);
}

std::wstring CAppConfig::PreferencesPath() const {
    const std::wstring base = FolderPath(CSIDL_COMMON_APPDATA);
    // Without product names the file would land in the shared folder itself.
    if (base.empty() || m_companyName.empty() || m_appName.empty()) return std::wstring();
    return base + L"\\" + m_companyName + L"\\" + m_appName + L"\\" + kFileName;
}

void CAppConfig::LoadPreferences(WINDOWPLACEMENT& placement) {
    const std::wstring path = PreferencesPath();
    std::string bytes;
    pugi::xml_document document;
    if (!path.empty()) {
        CreateAppFolders(FolderPath(CSIDL_COMMON_APPDATA), m_companyName, m_appName);
        if (ReadWholeFile(path, bytes) &&
            document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto)) {
            for (pugi::xml_node node = document.child(L"config").first_child(); node; node = node.next_sibling())
                ReadElement(node, placement);
        }
    }
    LoadLinks();
}

void CAppConfig::ReadElement(pugi::xml_node node, WINDOWPLACEMENT& placement) {
    const bool element = node.type() == pugi::node_element;
    const wchar_t* name = element ? node.name() : L"";
    const wchar_t* text = element ? XmlNodeText(node) : node.value();
    if (element && NameIs(name, L"windowplacement")) {
        ReadPlacement(node, placement);
    } else if (element && NameIs(name, L"firstrun")) {
        m_firstRun = false;
    } else if (element && NameIs(name, L"lastupdatecheck")) {
        m_lastUpdateCheck = static_cast<LONG>(ParseDecimalLong(text));
    } else if (element && NameIs(name, L"autocheckupdates")) {
        m_autoCheckUpdates = ParseDecimalLong(text) == 1;
    } else if (element && NameIs(name, L"askbeforedownload")) {
        m_askBeforeDownload = ParseDecimalLong(text) == 1;
    } else {
        ReadCustom(name, text);
    }
}

void CAppConfig::SavePreferences(HWND window) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(window, &placement);
    (void)SavePreferences(placement);
}

bool CAppConfig::SavePreferences(const WINDOWPLACEMENT& placement) {
    const std::wstring path = PreferencesPath();
    if (path.empty()) return false;
    CreateAppFolders(FolderPath(CSIDL_COMMON_APPDATA), m_companyName, m_appName);

    pugi::xml_document document;
    pugi::xml_node config = document.append_child(L"config");
    WritePlacement(config.append_child(L"windowplacement"), placement);
    config.append_child(L"firstrun").text().set(L"no");
    WriteCustom(config);

    StringWriter writer;
    document.save(writer, L"\t", pugi::format_default, pugi::encoding_utf8);
    return ReplaceFileWith(path, writer.bytes);
}

int CAppConfig::GetNumber(int id) {
    switch (id) {
    case PREF_FIRST_RUN: return m_firstRun ? 1 : 0;
    case PREF_AUTO_CHECK_UPDATES: return m_autoCheckUpdates ? 1 : 0;
    case PREF_ASK_BEFORE_DOWNLOAD: return m_askBeforeDownload ? 1 : 0;
    default: return GetCustomNumber(id);
    }
}

void CAppConfig::SetNumber(int id, int value) {
    switch (id) {
    case PREF_AUTO_CHECK_UPDATES: m_autoCheckUpdates = value == 1; break;
    case PREF_ASK_BEFORE_DOWNLOAD: m_askBeforeDownload = value == 1; break;
    case PREF_FIRST_RUN: break;  // changes only through the file
    default: SetCustomNumber(id, value); break;
    }
}

std::optional<std::wstring> CAppConfig::GetText(int id) {
    switch (id) {
    case PREF_PROGRAM_FOLDER: return m_programFolder;
    case PREF_SUPPORT_URL: return m_supportUrl;
    case PREF_COMPANY_URL: return m_companyUrl;
    case PREF_HELP_URL: return m_helpUrl;
    default: return GetCustomText(id);
    }
}

void CAppConfig::LoadLinks() {
    CSkin& skin = TheSkin();
    m_supportUrl = skin.GetString(L"urls/support");
    m_companyUrl = skin.GetString(L"urls/company");
    m_helpUrl = skin.GetString(L"urls/help");
    m_affiliateSuffix = AffiliateSuffix(ReadRegText(HKEY_CURRENT_USER, kAffiliateKey, L"AffiliateID", L"0"));
    m_supportUrl += m_affiliateSuffix;
    m_companyUrl += m_affiliateSuffix;
    m_helpUrl += m_affiliateSuffix;
}
