#include "LocationVariables.h"

#include <sddl.h>
#include <shlobj.h>

#include <algorithm>

#include "PathSpelling.h"
#include "RegistryPath.h"
#include "ShellFolders.h"
#include "base/CurrentUser.h"
#include "base/PathText.h"
#include "base/UniqueResource.h"

namespace {

void AddFolderVariable(DelimitingTextStateMachine& table, const wchar_t* name, int csidl) {
    std::wstring path;
    if (GetShellFolder(csidl, path)) table.AddVariable(name, path);
}

std::wstring Cut(std::wstring text) {
    if (text.size() > DelimitingTextStateMachine::kMaxLength) text.resize(DelimitingTextStateMachine::kMaxLength);
    return text;
}

std::wstring ReadIniText(const std::wstring& file, const std::wstring& section, const std::wstring& key) {
    wchar_t buffer[MAX_PATH] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer, MAX_PATH, file.c_str());
    return buffer;
}

}  // namespace

void AddBuiltInVariables(DelimitingTextStateMachine& table) {
    AddFolderVariable(table, L"%Appdata%", CSIDL_APPDATA);
    AddFolderVariable(table, L"%internetcache%", CSIDL_INTERNET_CACHE);
    AddFolderVariable(table, L"%cdburn%", CSIDL_CDBURN_AREA);
    AddFolderVariable(table, L"%commonappdata%", CSIDL_COMMON_APPDATA);
    AddFolderVariable(table, L"%history%", CSIDL_HISTORY);
    AddFolderVariable(table, L"%commonprogramfiles%", CSIDL_PROGRAM_FILES_COMMON);
    AddFolderVariable(table, L"%cookies%", CSIDL_COOKIES);
    AddFolderVariable(table, L"%desktop%", CSIDL_DESKTOPDIRECTORY);
    AddFolderVariable(table, L"%favorites%", CSIDL_FAVORITES);
    AddFolderVariable(table, L"%localappdata%", CSIDL_LOCAL_APPDATA);
    AddFolderVariable(table, L"%mydocuments%", CSIDL_PERSONAL);
    AddFolderVariable(table, L"%programfiles%", CSIDL_PROGRAM_FILES);
    AddFolderVariable(table, L"%recentdocs%", CSIDL_RECENT);
    AddFolderVariable(table, L"%startmenu%", CSIDL_PROGRAMS);
    AddFolderVariable(table, L"%startupprograms%", CSIDL_STARTMENU);
    AddFolderVariable(table, L"%system%", CSIDL_SYSTEM);
    std::wstring windows;
    if (GetShellFolder(CSIDL_WINDOWS, windows)) table.AddVariable(L"%systemroot%", windows.substr(0, 2));
    std::wstring temp = ExpandEnvironment(L"%temp%");
    StripTrailingBackslashes(temp);
    table.AddVariable(L"%temp%", temp);
    table.AddVariable(L"%user_sid%", CurrentUserSidText());
    AddFolderVariable(table, L"%userprofile%", CSIDL_PROFILE);
    AddFolderVariable(table, L"%windir%", CSIDL_WINDOWS);
}

std::vector<std::wstring> BuildRestrictedFolders() {
    static const int kFolders[] = {CSIDL_APPDATA,         CSIDL_COMMON_APPDATA, CSIDL_LOCAL_APPDATA,
                                   CSIDL_PROGRAM_FILES,   CSIDL_PROGRAM_FILES_COMMON,
                                   CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL,      CSIDL_PROFILE,
                                   CSIDL_WINDOWS,         CSIDL_SYSTEM,         CSIDL_MYVIDEO,
                                   CSIDL_MYPICTURES,      CSIDL_MYMUSIC};
    std::vector<std::wstring> folders;
    auto add = [&folders](std::wstring path) {
        if (std::find(folders.begin(), folders.end(), path) == folders.end()) folders.push_back(std::move(path));
    };
    for (int csidl : kFolders) {
        std::wstring path;
        if (!GetShellFolder(csidl, path)) continue;
        path = ToLowerText(path);
        add(std::move(path));
    }
    const DWORD drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        if (drives & (1u << letter)) add(std::wstring{static_cast<wchar_t>(L'a' + letter), L':'});
    }
    return folders;
}

std::wstring ReadRegistryText(HKEY root, const std::wstring& subkey, const std::wstring& valueName) {
    if (!root) return std::wstring();
    UniqueHKey key;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return std::wstring();
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::wstring();
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return std::wstring();
    // Room for a missing terminator or two.
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
    DWORD got = size;
    if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) !=
        ERROR_SUCCESS)
        return std::wstring();
    const size_t count = std::min<size_t>(got / sizeof(wchar_t), data.size() - 2);
    if (type != REG_MULTI_SZ) return std::wstring(data.data(), wcsnlen(data.data(), count));
    std::wstring joined;
    size_t position = 0;
    while (position < count && data[position]) {
        const size_t length = wcsnlen(data.data() + position, count - position);
        if (!joined.empty()) joined += L", ";
        joined.append(data.data() + position, length);
        position += length + 1;
    }
    return joined;
}

void AddDatabaseVariables(const pugi::xml_node& root, DelimitingTextStateMachine& table) {
    for (pugi::xml_node list = root.child(L"LocationVariables"); list; list = list.next_sibling(L"LocationVariables")) {
        for (pugi::xml_node variable = list.child(L"LocationVariable"); variable;
             variable = variable.next_sibling(L"LocationVariable")) {
            const std::wstring name = variable.attribute(L"Name").value();
            const std::wstring type = variable.attribute(L"Type").value();
            std::wstring location = variable.attribute(L"Location").value();
            const std::wstring valueName = variable.attribute(L"ValueName").value();
            const std::wstring section = variable.attribute(L"Section").value();
            // An empty name would define "%%" and swallow every doubled delimiter.
            if (name.empty()) continue;
            table.Expand(location);
            std::wstring value;
            if (type == L"REG") {
                RegistryPath path;
                if (ParseRegistryPath(location, path)) value = ReadRegistryText(path.root, path.subkey, valueName);
            } else if (type == L"INI") {
                value = ReadIniText(location, section, valueName);
            } else if (type == L"SYS") {
                value = location;
            }
            if (value.empty()) continue;
            value = Cut(std::move(value));
            table.Expand(value);
            table.AddVariable(name[0] == DelimitingTextStateMachine::kDelimiter ? name : L"%" + name + L"%", value);
        }
    }
}

bool IsRestrictedPath(const std::wstring& path, const std::vector<std::wstring>& restrictedFolders) {
    for (const std::wstring& folder : restrictedFolders) {
        if (folder.empty() || path.compare(0, folder.size(), folder) != 0) continue;
        std::wstring rest;
        rest.reserve(path.size());
        for (size_t i = 0; i < path.size();) {
            if (path.compare(i, folder.size(), folder) == 0) {
                i += folder.size();
            } else {
                rest.push_back(path[i++]);
            }
        }
        if (rest.empty() || rest == L"\\" || rest == L"\\*" || rest == L"\\*.*") return true;
    }
    return false;
}

namespace {

bool IsAbsolutePath(const std::wstring& path) {
    return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
           (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/'));
}

// The same location as the file system resolves it; relative locations stay
// as written (they are not resolved against the current folder).
std::wstring CanonicalPath(const std::wstring& path) { return IsAbsolutePath(path) ? ResolvedPath(path) : path; }

bool IsRestrictedSpelling(std::wstring path, const std::vector<std::wstring>& restrictedFolders) {
    path = ToLowerText(path);
    StripTrailingBackslashes(path);
    return IsRestrictedPath(path, restrictedFolders);
}

}  // namespace

bool IsRestrictedLocation(const std::wstring& location, const std::vector<std::wstring>& restrictedFolders) {
    const std::wstring path = ExpandEnvironment(location);
    // The text as written, and the folder it really names: a location must
    // not reach a whole restricted folder through another spelling of it.
    return IsRestrictedSpelling(path, restrictedFolders) ||
           IsRestrictedSpelling(CanonicalPath(path), restrictedFolders);
}
