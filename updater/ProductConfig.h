#pragma once
#include <array>
#include <string>

// The product configuration of the updater: seventeen texts read once from
// "settings.xml" in the program's folder. Each is the text of the first
// element of its name anywhere in the document (document order, any depth),
// cut to 255 characters; missing or empty elements give empty texts.
struct ProductConfig {
    std::wstring guid;              // GUID: name of the single-instance mutex
    std::wstring taskName;          // TASK_NAME
    std::wstring taskReg;           // TASK_REG
    std::wstring taskDesc;          // TASK_DESC
    std::wstring quilletExe;        // QUILLET_EXE (kept, not used)
    std::wstring updateReg;         // UPDATE_REG (kept, not used)
    std::wstring updateRegPreset;   // UPDATE_REG_PRESET: HKLM key of installed products
    std::wstring updateRegPreset2;  // UPDATE_REG_PRESET2
    std::wstring updateRegSettings; // UPDATE_REG_SETTINGS: HKCU key of the updater's values
    std::wstring uesRegPath;        // UES_REG_PATH (kept, not used)
    std::wstring unsRegPath;        // UNS_REG_PATH (kept, not used)
    std::wstring urlHelp;           // URL_HELP
    std::wstring urlPromoServer;    // URL_PROMO_SERVER
    std::wstring urlPromoAddress;   // URL_PROMO_ADDRESS
    std::wstring quilletFolder;     // QUILLET_FOLDER
    // The maker's command server ("host", "host:port" or "https://host[:port]");
    // CommandServerAddress() gives the default when it is empty.
    std::wstring urlCommandServer;  // URL_COMMAND_SERVER
    std::wstring updateServers;     // UPDATE_SERVERS: the maker's update servers, separated by commas

    static constexpr size_t kMaxValue = 255;
    // Larger files are not a configuration: reading refuses them.
    static constexpr unsigned kMaxFileBytes = 4u << 20;
};

// Element names in the order of the record's fields.
const std::array<const wchar_t*, 17>& ProductConfigNames();
// The field of the record for index i of ProductConfigNames().
std::wstring& ProductConfigField(ProductConfig& config, size_t i);

// Parses the bytes as UTF-16LE text (a trailing odd byte is dropped). Markup
// that does not parse is skipped and what parsed before it is used; parsing
// never fails.
ProductConfig ParseProductConfig(const std::string& bytes);

// Reads folder + "\settings.xml". False when the file cannot be opened, is
// empty or larger than kMaxFileBytes; config is then all empty.
bool ReadProductConfig(const std::wstring& folder, ProductConfig& config);

// The command server to ask: URL_COMMAND_SERVER, else the maker's own host.
inline constexpr const wchar_t* kDefaultCommandServer = L"commands.halvard-software.example";
std::wstring CommandServerAddress(const ProductConfig& config);

// Registry value names under HKEY_CURRENT_USER\UPDATE_REG_SETTINGS.
namespace updatereg {
inline constexpr const wchar_t* kLastUpdate = L"LastUpdate";
inline constexpr const wchar_t* kCommand = L"command";
inline constexpr const wchar_t* kCloseUpdateWindow = L"CloseUpdateWindow";
inline constexpr const wchar_t* kWindowPlacement = L"WindowPlacement";
}  // namespace updatereg
