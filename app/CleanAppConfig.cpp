#include "app/CleanAppConfig.h"

#include "app/PrefId.h"
#include "ui/SkinText.h"

namespace {

// The elements of the file, in the order they are written.
const wchar_t kEraseMode[] = L"erasemode";
const wchar_t kCleanMode[] = L"cleanmode";
const wchar_t kScanEraseNoShow[] = L"scanerasenoshow";
const wchar_t kShredNoShow[] = L"shrednoshow";
const wchar_t kAutoClean[] = L"autoclean";

void AppendNumber(pugi::xml_node config, const wchar_t* name, int value) {
    pugi::xml_node element = config.append_child(name);
    if (element) element.append_child(pugi::node_pcdata).set_value(std::to_wstring(value).c_str());
}

}  // namespace

CCleanAppConfig::CCleanAppConfig(HMODULE module, std::wstring companyName, std::wstring appName)
    : CAppConfig(module, std::move(companyName), std::move(appName)) {}

void CCleanAppConfig::ReadCustom(const std::wstring& name, const std::wstring& value) {
    const long number = ParseDecimalLong(value.c_str());
    if (name == kEraseMode) m_eraseMode = number;
    else if (name == kCleanMode) m_cleanMode = number;
    else if (name == kScanEraseNoShow) m_scanEraseNoShow = number == 1;
    else if (name == kShredNoShow) m_shredNoShow = number == 1;
    else if (name == kAutoClean) m_autoClean = number == 1;
}

void CCleanAppConfig::WriteCustom(pugi::xml_node config) {
    AppendNumber(config, kEraseMode, m_eraseMode);
    AppendNumber(config, kCleanMode, m_cleanMode);
    AppendNumber(config, kScanEraseNoShow, m_scanEraseNoShow ? 1 : 0);
    AppendNumber(config, kShredNoShow, m_shredNoShow ? 1 : 0);
    AppendNumber(config, kAutoClean, m_autoClean ? 1 : 0);
}

int CCleanAppConfig::GetCustomNumber(int id) {
    switch (id) {
    case PREF_ERASE_MODE: return m_eraseMode;
    case PREF_CLEAN_MODE: return m_cleanMode;
    case PREF_SCAN_ERASE_NO_SHOW: return m_scanEraseNoShow ? 1 : 0;
    case PREF_SHRED_NO_SHOW: return m_shredNoShow ? 1 : 0;
    case PREF_AUTO_CLEAN: return m_autoClean ? 1 : 0;
    default: return -1;
    }
}

void CCleanAppConfig::SetCustomNumber(int id, int value) {
    switch (id) {
    case PREF_ERASE_MODE: m_eraseMode = value; break;
    case PREF_CLEAN_MODE: m_cleanMode = value; break;
    case PREF_SCAN_ERASE_NO_SHOW: m_scanEraseNoShow = value == 1; break;
    case PREF_SHRED_NO_SHOW: m_shredNoShow = value == 1; break;
    case PREF_AUTO_CLEAN: m_autoClean = value == 1; break;
    default: break;
    }
}

std::optional<std::wstring> CCleanAppConfig::GetCustomText(int) { return std::nullopt; }

void CCleanAppConfig::SetCustomText(int, const std::wstring&) {}
