#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "updater/ProductConfig.h"
#include "updater/UpdaterHttp.h"

// Results of the command-server step.
constexpr int kCommandEnd = 0;
constexpr int kCommandNewProduct = 1246;
constexpr int kCommandNormalUpdate = 232;

// One product for new-product mode: the six texts handed to the library.
struct NewProduct {
    std::wstring appName, parameters, server, address, request, version;
};

// One /commands/register element: a registry string, a message, a start.
struct RegisterCommand {
    std::wstring key, name, value, launch, message;
};

struct CommandDocument {
    std::vector<RegisterCommand> registers;
    std::vector<NewProduct> downloads;
};

// Parses a command document; false when it is no XML. Missing child
// elements give empty texts.
bool ParseCommandDocument(const std::wstring& text, CommandDocument& document);

// The registry key a register element may write: its root name (the long
// and short names, any letter case) and subkey must lie in one of the
// maker's product keys, HKLM\UPDATE_REG_PRESET, HKLM\UPDATE_REG_PRESET2 or
// HKCU\UPDATE_REG_SETTINGS, or below it. Anything else (another key, an
// unknown root, empty or "."/".." parts) is refused.
struct RegistryTarget {
    HKEY root = nullptr;
    std::wstring subkey;
};
bool ResolveCommandKey(const std::wstring& key, const ProductConfig& config, RegistryTarget& target);

// A server's message as the user sees it: control characters other than
// line breaks and tabs dropped, at most kMaxMessageChars characters.
constexpr size_t kMaxMessageChars = 1024;
std::wstring PlainMessageText(const std::wstring& text);
// At most this many messages of one document are shown.
constexpr size_t kMaxMessagesShown = 8;

// Whether path names a program that a command may start: an absolute path
// on a drive, without quotes, arguments or "."/".." parts, ending in ".exe",
// inside one of the folders (compared ignoring case, after the folder a
// backslash), and an existing file there.
bool IsLaunchableProgram(const std::wstring& path, const std::vector<std::wstring>& folders);
// The program files folders of this machine.
std::vector<std::wstring> ProgramFilesFolders();

// The download entries whose server is one of the maker's update servers
// (UPDATE_SERVERS), in document order.
std::vector<NewProduct> AcceptedDownloads(const std::vector<NewProduct>& downloads, const ProductConfig& config);

// A link identifier as a path segment: letters, digits and "-._~" as they
// are, every other UTF-8 byte as %XX.
std::wstring EscapePathSegment(const std::wstring& text);

// Whether the command line begins with "quillet3url" (letter case ignored).
bool IsLinkCommandLine(const std::wstring& commandLine);

struct CommandStepContext {
    const ProductConfig* config = nullptr;
    // The application's own command line: the report goes out only when it
    // is a link's.
    std::wstring appCommandLine;
    UpdaterPostLimits limits{10000, 256 * 1024};
};

// The command-server step on a command line: kCommandNormalUpdate without
// a "linkid" or on any failure of the exchange or the document;
// kCommandNewProduct when the document lists accepted downloads (newProducts
// then holds them); kCommandEnd when it held register elements only.
int RunCommandServerStep(const std::wstring& commandLine, const CommandStepContext& context,
                         std::vector<NewProduct>& newProducts);

// Reports completion for the "linkid" of the application's command line;
// nothing is sent without one.
void SendCompletionReport(const std::wstring& appCommandLine, const ProductConfig& config,
                          const UpdaterPostLimits& limits = UpdaterPostLimits{10000, 256 * 1024});
