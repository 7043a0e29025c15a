#include "engine/WineTrash.h"

#include <windows.h>

#include <cctype>
#include <cwchar>

#include "base/FileBytes.h"
#include "base/UniqueResource.h"
#include "engine/RecycleBin.h"

namespace {

using ToDosFn = WCHAR*(__cdecl*)(const char*);

// An info file is a few lines; anything longer is not one.
constexpr DWORD kMaxInfoFileBytes = 64u << 10;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

}  // namespace

CWineTrash::CWineTrash() {
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    if (!kernel) return;
    m_toUnix = reinterpret_cast<ToUnixFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
    auto toDos = reinterpret_cast<ToDosFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
    if (!m_toUnix || !toDos) return;
    wchar_t buffer[MAX_PATH] = L"";
    char unixData[MAX_PATH * 3] = "";
    if (GetEnvironmentVariableA("XDG_DATA_HOME", unixData, sizeof(unixData)) - 1u < sizeof(unixData) - 1) {
        if (WCHAR* dos = toDos(unixData)) {
            m_trash = std::wstring(dos) + L"\\Trash\\";
            HeapFree(GetProcessHeap(), 0, dos);
        }
    } else if (GetEnvironmentVariableW(L"WINEHOMEDIR", buffer, MAX_PATH) - 1u < MAX_PATH - 1) {
        std::wstring home = buffer;
        if (home.rfind(L"\\??\\", 0) == 0) home.erase(0, 4);
        m_trash = home + L"\\.local\\share\\Trash\\";
    }
}

std::wstring CWineTrash::InfoFileOf(const std::wstring& stored) const {
    const std::wstring files = m_trash + L"files\\";
    if (m_trash.empty() || stored.size() <= files.size() ||
        CompareStringOrdinal(stored.c_str(), static_cast<int>(files.size()), files.c_str(),
                             static_cast<int>(files.size()), TRUE) != CSTR_EQUAL)
        return {};
    std::wstring name = stored.substr(files.size());
    while (!name.empty() && name.back() == L'\\') name.pop_back();
    if (name.empty() || name.find(L'\\') != std::wstring::npos) return {};
    return m_trash + L"info\\" + name + L".trashinfo";
}

std::string CWineTrash::OriginalPathOf(const std::string& content) {
    const size_t at = content.find("\nPath=");
    if (at == std::string::npos) return {};
    const size_t end = content.find_first_of("\r\n", at + 6);
    const std::string escaped = content.substr(at + 6, end == std::string::npos ? end : end - at - 6);
    std::string path;
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '%' && i + 2 < escaped.size() && std::isxdigit(static_cast<unsigned char>(escaped[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(escaped[i + 2]))) {
            path += static_cast<char>(HexValue(escaped[i + 1]) * 16 + HexValue(escaped[i + 2]));
            i += 2;
        } else {
            path += escaped[i];
        }
    }
    return path;
}

void CWineTrash::IndexInfoFiles() {
    m_indexed = true;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW((m_trash + L"info\\*.trashinfo").c_str(), &data));
    if (!find) return;
    const size_t suffix = wcslen(L".trashinfo");
    do {
        std::string text;
        if (!ReadWholeFile(m_trash + L"info\\" + data.cFileName, text, kMaxInfoFileBytes)) continue;
        const std::string origin = OriginalPathOf(text);
        if (origin.empty()) continue;
        std::wstring entry = data.cFileName;
        entry.resize(entry.size() - suffix);
        m_storedByOrigin[origin].push_back(m_trash + L"files\\" + entry);
    } while (FindNextFileW(find.get(), &data));
}

std::wstring CWineTrash::Locate(const std::wstring& original) {
    if (m_trash.empty() || !IsAbsoluteFileSystemPath(original)) return {};
    if (!m_indexed) IndexInfoFiles();
    char* unixOriginal = m_toUnix(original.c_str());
    if (!unixOriginal) return {};
    const std::string wanted = unixOriginal;
    HeapFree(GetProcessHeap(), 0, unixOriginal);
    const auto found = m_storedByOrigin.find(wanted);
    if (found == m_storedByOrigin.end() || found->second.empty()) return {};
    std::wstring stored = std::move(found->second.front());
    found->second.pop_front();
    return stored;
}
