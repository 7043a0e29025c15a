#include "updater/CommandServer.h"

#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <pugixml.hpp>

#include "app/StartupMessageBox.h"
#include "base/UniqueResource.h"
#include "base/Utf8Text.h"
#include "updater/CommandLineParser.h"
#include "updater/ServerAddress.h"

namespace {

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& start) {
    return text.size() >= start.size() && EqualNoCase(text.substr(0, start.size()), start);
}

std::wstring ChildText(const pugi::xml_node& element, const wchar_t* name) {
    const pugi::xml_node child = element.child(name);
    for (pugi::xml_node node : child.children())
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) return node.value();
    return std::wstring();
}

HKEY RootByName(const std::wstring& name) {
    static const struct {
        const wchar_t* longName;
        const wchar_t* shortName;
        HKEY root;
    } roots[] = {
        {L"HKEY_LOCAL_MACHINE", L"HKLM", HKEY_LOCAL_MACHINE},     {L"HKEY_CURRENT_USER", L"HKCU", HKEY_CURRENT_USER},
        {L"HKEY_CLASSES_ROOT", L"HKCR", HKEY_CLASSES_ROOT},       {L"HKEY_USERS", L"HKU", HKEY_USERS},
        {L"HKEY_CURRENT_CONFIG", L"HKCC", HKEY_CURRENT_CONFIG},   {L"HKEY_PERFORMANCE_DATA", L"HKPD", HKEY_PERFORMANCE_DATA},
        {L"HKEY_DYN_DATA", L"HKDD", HKEY_DYN_DATA},
    };
    for (const auto& r : roots)
        if (EqualNoCase(name, r.longName) || EqualNoCase(name, r.shortName)) return r.root;
    return nullptr;
}

// Every part between backslashes is a real name.
bool HasOnlyRealParts(const std::wstring& path) {
    if (path.empty()) return false;
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(path.find(L'\\', start), path.size());
        const std::wstring part = path.substr(start, end - start);
        if (part.empty() || part == L"." || part == L"..") return false;
        if (end == path.size()) return true;
        start = end + 1;
    }
}

// path is base itself or lies below it.
bool IsAtOrBelow(const std::wstring& path, const std::wstring& base) {
    if (base.empty() || !StartsWithNoCase(path, base)) return false;
    return path.size() == base.size() || path[base.size()] == L'\\';
}

// The system code page's text up to its first zero byte, as UTF-16.
std::wstring FromAnsi(const std::string& bytes) {
    const size_t zero = bytes.find('\0');
    const std::string text = bytes.substr(0, zero);
    if (text.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(length > 0 ? length : 0, L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

// The exchange with the command server for a path; false on any failure.
bool AskCommandServer(const ProductConfig& config, const std::wstring& path, const UpdaterPostLimits& limits,
                      std::wstring& text) {
    UpdaterPost post;
    if (!ParseServerAddress(CommandServerAddress(config), post.server)) return false;
    post.path = path;
    post.agent = L"Quillet3";
    UpdaterAnswer answer;
    if (!PostToServer(post, limits, answer)) return false;
    text = FromAnsi(answer.bytes);
    return true;
}

void WriteRegistryString(const RegistryTarget& target, const std::wstring& name, const std::wstring& value) {
    UniqueHKey key;
    if (RegCreateKeyExW(target.root, target.subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

std::wstring ReadAppExe(const std::wstring& subkey) {
    wchar_t buffer[MAX_PATH + 1] = {};
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    DWORD type = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, subkey.c_str(), L"AppExe", RRF_RT_REG_SZ, &type, buffer, &size) !=
        ERROR_SUCCESS)
        return std::wstring();
    return buffer;
}

void StartProgram(const std::wstring& path) {
    // The program itself, no shell: nothing in the text is read as a verb,
    // an association or arguments.
    std::wstring commandLine = L"\"" + path + L"\"";
    const size_t slash = path.rfind(L'\\');
    const std::wstring folder = path.substr(0, slash);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                       &info)) {
        UniqueHandle thread(info.hThread), process(info.hProcess);
    }
}

void ApplyRegister(const RegisterCommand& command, const ProductConfig& config, size_t& messagesShown) {
    RegistryTarget target;
    if (ResolveCommandKey(command.key, config, target)) WriteRegistryString(target, command.name, command.value);
    if (!command.message.empty() && messagesShown < kMaxMessagesShown) {
        ++messagesShown;
        ShowMessageBox(nullptr, PlainMessageText(command.message), L"Quillet3", MB_OK);
    }
    if (!command.launch.empty() && !config.updateRegPreset.empty() && HasOnlyRealParts(command.launch)) {
        const std::wstring program = ReadAppExe(config.updateRegPreset + L"\\" + command.launch);
        if (IsLaunchableProgram(program, ProgramFilesFolders())) StartProgram(program);
    }
}

}  // namespace

bool ParseCommandDocument(const std::wstring& text, CommandDocument& document) {
    document = CommandDocument();
    pugi::xml_document xml;
    if (!xml.load_string(text.c_str())) return false;
    for (pugi::xml_node element : xml.child(L"commands").children()) {
        if (wcscmp(element.name(), L"register") == 0) {
            document.registers.push_back({ChildText(element, L"key"), ChildText(element, L"name"),
                                          ChildText(element, L"value"), ChildText(element, L"launch"),
                                          ChildText(element, L"message")});
        } else if (wcscmp(element.name(), L"download") == 0) {
            document.downloads.push_back({ChildText(element, L"appname"), ChildText(element, L"parameters"),
                                          ChildText(element, L"server"), ChildText(element, L"url"),
                                          ChildText(element, L"request"), ChildText(element, L"version")});
        }
    }
    return true;
}

bool ResolveCommandKey(const std::wstring& key, const ProductConfig& config, RegistryTarget& target) {
    const size_t slash = key.find(L'\\');
    if (slash == std::wstring::npos) return false;
    const HKEY root = RootByName(key.substr(0, slash));
    const std::wstring subkey = key.substr(slash + 1);
    if (!root || !HasOnlyRealParts(subkey)) return false;
    const struct {
        HKEY root;
        const std::wstring& key;
    } allowed[] = {
        {HKEY_LOCAL_MACHINE, config.updateRegPreset},
        {HKEY_LOCAL_MACHINE, config.updateRegPreset2},
        {HKEY_CURRENT_USER, config.updateRegSettings},
    };
    for (const auto& a : allowed) {
        if (a.root != root || !HasOnlyRealParts(a.key) || !IsAtOrBelow(subkey, a.key)) continue;
        target.root = root;
        target.subkey = subkey;
        return true;
    }
    return false;
}

std::wstring PlainMessageText(const std::wstring& text) {
    std::wstring plain;
    for (wchar_t c : text) {
        if (plain.size() >= kMaxMessageChars) break;
        if (c < 0x20 && c != L'\r' && c != L'\n' && c != L'\t') continue;
        if (c == 0x7F || (c >= 0x80 && c < 0xA0)) continue;
        plain += c;
    }
    return plain;
}

bool IsLaunchableProgram(const std::wstring& path, const std::vector<std::wstring>& folders) {
    // "X:\..." and nothing that a shell or the loader would read otherwise.
    if (path.size() < 8 || path.size() >= MAX_PATH) return false;
    if (!iswalpha(path[0]) || path[1] != L':' || path[2] != L'\\') return false;
    if (path.find_first_of(L"\"<>|*?%/:", 2) != std::wstring::npos) return false;
    if (!HasOnlyRealParts(path.substr(3))) return false;
    for (wchar_t c : path)
        if (c < 0x20) return false;
    if (!EqualNoCase(path.substr(path.size() - 4), L".exe")) return false;
    // No trailing dots or spaces in any part: Windows drops them, so
    // "a.exe." would name "a.exe" but "a.exe ." reads differently.
    if (path.find(L" \\") != std::wstring::npos || path.find(L".\\") != std::wstring::npos) return false;
    bool inside = false;
    for (const auto& folder : folders) {
        std::wstring base = folder;
        while (!base.empty() && base.back() == L'\\') base.pop_back();
        if (base.size() >= 3 && IsAtOrBelow(path, base) && path.size() > base.size() + 1) inside = true;
    }
    if (!inside) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

std::vector<std::wstring> ProgramFilesFolders() {
    std::vector<std::wstring> folders;
    for (int id : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86}) {
        wchar_t path[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path)) && *path)
            folders.emplace_back(path);
    }
    // A 32-bit program on a 64-bit system is told the 32-bit folder above;
    // the 64-bit programs' folder comes from the environment.
    wchar_t native[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"ProgramW6432", native, MAX_PATH);
    if (length > 0 && length < MAX_PATH) folders.emplace_back(native);
    return folders;
}

std::vector<NewProduct> AcceptedDownloads(const std::vector<NewProduct>& downloads, const ProductConfig& config) {
    const std::vector<std::wstring> servers = SplitServerList(config.updateServers);
    std::vector<NewProduct> accepted;
    for (const auto& d : downloads)
        if (IsListedServer(d.server, servers)) accepted.push_back(d);
    return accepted;
}

std::wstring EscapePathSegment(const std::wstring& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::wstring escaped;
    for (unsigned char c : ToUtf8(text)) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            escaped += static_cast<wchar_t>(c);
        } else {
            escaped += L'%';
            escaped += static_cast<wchar_t>(hex[c >> 4]);
            escaped += static_cast<wchar_t>(hex[c & 15]);
        }
    }
    // "." and ".." would climb out of the folder on the server.
    if (escaped == L"." || escaped == L"..") escaped = escaped == L"." ? L"%2E" : L"%2E%2E";
    return escaped;
}

bool IsLinkCommandLine(const std::wstring& commandLine) { return StartsWithNoCase(commandLine, L"quillet3url"); }

int RunCommandServerStep(const std::wstring& commandLine, const CommandStepContext& context,
                         std::vector<NewProduct>& newProducts) {
    const CCommandLineParser parser(commandLine);
    if (!context.config || !parser.Has(L"linkid")) return kCommandNormalUpdate;
    const ProductConfig& config = *context.config;
    std::wstring text;
    if (!AskCommandServer(config, L"/download/" + EscapePathSegment(parser.Value(L"linkid")), context.limits, text))
        return kCommandNormalUpdate;
    CommandDocument document;
    if (!ParseCommandDocument(text, document)) return kCommandNormalUpdate;

    size_t messagesShown = 0;
    for (const auto& command : document.registers) ApplyRegister(command, config, messagesShown);
    newProducts = AcceptedDownloads(document.downloads, config);
    if (!newProducts.empty()) return kCommandNewProduct;
    if (!document.registers.empty()) {
        if (IsLinkCommandLine(context.appCommandLine)) SendCompletionReport(context.appCommandLine, config, context.limits);
        return kCommandEnd;
    }
    return kCommandNormalUpdate;
}

void SendCompletionReport(const std::wstring& appCommandLine, const ProductConfig& config,
                          const UpdaterPostLimits& limits) {
    const CCommandLineParser parser(appCommandLine);
    // Without a link identifier there is nothing to report on.
    const std::wstring linkId = parser.Value(L"linkid");
    if (linkId.empty()) return;
    std::wstring ignored;
    (void)AskCommandServer(config, L"/report/" + EscapePathSegment(linkId), limits, ignored);
}
