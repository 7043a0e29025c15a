#include "engine/DeleteOnReboot.h"

#include <windows.h>
#include <shlobj.h>

#include "base/UniqueResource.h"
#include "engine/ExactPath.h"
#include "engine/ShredderChecks.h"
#include "engine/ShredderRandom.h"

namespace {

const wchar_t kSessionManagerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingRenamesValue[] = L"PendingFileRenameOperations";

std::wstring WithoutTrailingBackslash(const std::wstring& path) {
    return (!path.empty() && path.back() == L'\\') ? path.substr(0, path.size() - 1) : path;
}

}  // namespace

bool KeepOutOfRebootFolder(const std::wstring& path, const std::wstring& folder) {
    const std::wstring item = ToLowerPath(WithoutTrailingBackslash(path));
    const size_t lastSlash = item.rfind(L'\\');
    if (lastSlash == std::wstring::npos || folder.empty()) return false;
    const std::wstring parent = item.substr(0, lastSlash + 1);
    const std::wstring target = ToLowerPath(folder.back() == L'\\' ? folder : folder + L'\\');
    // Compared as whole components, both ending in a backslash: "C:\a\Delete\"
    // is neither above nor inside "C:\a\DeleteOnReboot\".
    const bool atOrAbove = target.compare(0, parent.size(), parent) == 0;
    const bool inside = parent.compare(0, target.size(), target) == 0;
    return atOrAbove || inside;
}

std::wstring RebootTargetPath(const std::wstring& path, const std::wstring& folder, const std::wstring& suffix) {
    const std::wstring item = WithoutTrailingBackslash(path);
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

bool CDeleteOnReboot::Schedule(const std::wstring& path, int passes, CShredderRandom& random) {
    if (PendingRenameBytes() >= kPendingRenameLimit) return false;
    if (passes <= 0) return MoveFileExW(ExactPath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;

    if (m_folder.empty()) return false;
    if (!m_folderCreated) {
        // Once per engine, whether or not it works: a folder that cannot be
        // created now will not be creatable a moment later either.
        m_folderCreated = true;
        SHCreateDirectoryExW(nullptr, m_folder.c_str(), nullptr);
    }
    if (KeepOutOfRebootFolder(path, m_folder)) return false;
    const std::wstring target = RebootTargetPath(path, m_folder, random.AlnumText(5));
    if (target.empty()) return false;
    return MoveFileExW(ExactPath(path).c_str(), ExactPath(target).c_str(), MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}
