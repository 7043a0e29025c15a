#include "engine/DeleteOnReboot.h"

#include <windows.h>
#include <shlobj.h>

#include "base/PathText.h"
#include "base/UniqueResource.h"
#include "engine/ExactPath.h"
#include "engine/ShredderChecks.h"
#include "engine/ShredderRandom.h"

namespace {

const wchar_t kSessionManagerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingRenamesValue[] = L"PendingFileRenameOperations";

// A path of the pending rename list without its "!" (replace) and "\??\"
// (native name) marks.
std::wstring PlainPendingPath(std::wstring path) {
    if (!path.empty() && path[0] == L'!') path.erase(0, 1);
    if (path.rfind(L"\\??\\", 0) == 0) path.erase(0, 4);
    return path;
}

}  // namespace

bool KeepOutOfRebootFolder(const std::wstring& path, const std::wstring& folder) {
    const std::wstring item = ToLowerText(WithoutTrailingSeparators(path));
    const size_t lastSlash = item.rfind(L'\\');
    if (lastSlash == std::wstring::npos || folder.empty()) return false;
    const std::wstring parent = item.substr(0, lastSlash + 1);
    const std::wstring target = ToLowerText(folder.back() == L'\\' ? folder : folder + L'\\');
    // Compared as whole components, both ending in a backslash: "C:\a\Delete\"
    // is neither above nor inside "C:\a\DeleteOnReboot\".
    const bool atOrAbove = target.compare(0, parent.size(), parent) == 0;
    const bool inside = parent.compare(0, target.size(), target) == 0;
    return atOrAbove || inside;
}

std::wstring RebootTargetPath(const std::wstring& path, const std::wstring& folder, const std::wstring& suffix) {
    const std::wstring item = WithoutTrailingSeparators(path);
    const size_t lastSlash = item.rfind(L'\\');
    const std::wstring name = lastSlash == std::wstring::npos ? item : item.substr(lastSlash + 1);
    std::wstring target = folder + name + L"_" + suffix;
    if (name.empty() || target.size() >= MAX_PATH) return {};
    return target;
}

unsigned long CDeleteOnReboot::PendingRenameBytes() {
    UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), kPendingRenamesValue, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return 0;
    return size;
}

bool CDeleteOnReboot::Schedule(const std::wstring& path, int passes, CShredderRandom& random, std::wstring* movedTo) {
    if (movedTo) movedTo->clear();
    if (PendingRenameBytes() >= kPendingRenameLimit) return false;
    if (passes <= 0) return MoveFileExW(ExactPath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;

    if (m_folder.empty()) return false;
    if (KeepOutOfRebootFolder(path, m_folder)) return false;
    // Checked for every move: the folder may have been removed since the
    // last one (a later load removes it once it is empty).
    const DWORD attributes = GetFileAttributesW(WithoutTrailingSeparators(m_folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        SHCreateDirectoryExW(nullptr, m_folder.c_str(), nullptr);
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return false;
    }
    const std::wstring target = RebootTargetPath(path, m_folder, random.AlnumText(5));
    if (target.empty()) return false;
    if (!MoveFileExW(ExactPath(path).c_str(), ExactPath(target).c_str(), MOVEFILE_DELAY_UNTIL_REBOOT)) return false;
    if (movedTo) *movedTo = target;
    return true;
}

std::vector<PendingRename> ParsePendingRenames(const wchar_t* list, size_t characters) {
    std::vector<std::wstring> strings;
    for (size_t at = 0; at < characters;) {
        size_t end = at;
        while (end < characters && list[end]) ++end;
        strings.emplace_back(list + at, end - at);
        at = end + 1;
    }
    // Pairs of source and target; a lone last string has no target.
    std::vector<PendingRename> renames;
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
        if (strings[i].empty()) break;  // the list's closing empty string
        renames.push_back({PlainPendingPath(strings[i]),
                           strings[i + 1].empty() ? std::wstring() : PlainPendingPath(strings[i + 1])});
    }
    return renames;
}

std::vector<PendingRename> ReadPendingRenames() {
    UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return {};
    DWORD size = 0, type = 0;
    if (RegQueryValueExW(key.get(), kPendingRenamesValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_MULTI_SZ || size == 0)
        return {};
    std::vector<wchar_t> list(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key.get(), kPendingRenamesValue, nullptr, nullptr, reinterpret_cast<BYTE*>(list.data()),
                         &size) != ERROR_SUCCESS)
        return {};
    return ParsePendingRenames(list.data(), size / sizeof(wchar_t));
}

bool HasPendingMovesInto(const std::wstring& folder) {
    const std::wstring prefix = ToLowerText(folder.back() == L'\\' ? folder : folder + L'\\');
    for (const PendingRename& rename : ReadPendingRenames()) {
        if (!rename.target.empty() && ToLowerText(rename.target).compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}
