#include "updater/ProductConfig.h"

#include <pugixml.hpp>

#include "base/FileBytes.h"

const std::array<const wchar_t*, 17>& ProductConfigNames() {
    static const std::array<const wchar_t*, 17> names = {
        L"GUID",         L"TASK_NAME",  L"TASK_REG",          L"TASK_DESC",         L"QUILLET_EXE",
        L"UPDATE_REG",   L"UPDATE_REG_PRESET", L"UPDATE_REG_PRESET2", L"UPDATE_REG_SETTINGS", L"UES_REG_PATH",
        L"UNS_REG_PATH", L"URL_HELP",   L"URL_PROMO_SERVER",  L"URL_PROMO_ADDRESS", L"QUILLET_FOLDER",
        L"URL_COMMAND_SERVER", L"UPDATE_SERVERS"};
    return names;
}

std::wstring& ProductConfigField(ProductConfig& c, size_t i) {
    std::wstring* const fields[] = {&c.guid,          &c.taskName,         &c.taskReg,           &c.taskDesc,
                                    &c.quilletExe,    &c.updateReg,        &c.updateRegPreset,   &c.updateRegPreset2,
                                    &c.updateRegSettings, &c.uesRegPath,   &c.unsRegPath,        &c.urlHelp,
                                    &c.urlPromoServer, &c.urlPromoAddress, &c.quilletFolder,
                                    &c.urlCommandServer, &c.updateServers};
    return *fields[i];
}

namespace {

// The first child holding character data or CDATA.
std::wstring FirstText(const pugi::xml_node& element) {
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return child.value();
    return std::wstring();
}

}  // namespace

ProductConfig ParseProductConfig(const std::string& bytes) {
    ProductConfig config;
    pugi::xml_document document;
    // A parse error leaves the nodes read before it in the document.
    (void)document.load_buffer(bytes.data(), bytes.size() & ~size_t(1),
                               pugi::parse_default, pugi::encoding_utf16_le);
    const auto& names = ProductConfigNames();
    for (size_t i = 0; i < names.size(); ++i) {
        // find_node walks depth first in document order without recursion.
        const pugi::xml_node found = document.find_node([&](const pugi::xml_node& node) {
            return node.type() == pugi::node_element && wcscmp(node.name(), names[i]) == 0;
        });
        std::wstring value = found ? FirstText(found) : std::wstring();
        if (value.size() > ProductConfig::kMaxValue) value.resize(ProductConfig::kMaxValue);
        ProductConfigField(config, i) = value;
    }
    return config;
}

bool ReadProductConfig(const std::wstring& folder, ProductConfig& config) {
    config = ProductConfig();
    std::string bytes;
    if (!ReadWholeFile(folder + L"\\settings.xml", bytes, ProductConfig::kMaxFileBytes) || bytes.empty()) return false;
    config = ParseProductConfig(bytes);
    return true;
}

std::wstring CommandServerAddress(const ProductConfig& config) {
    return config.urlCommandServer.empty() ? kDefaultCommandServer : config.urlCommandServer;
}
