#include "engine/RegistryAccess.h"

#include "base/CurrentUser.h"
#include "base/UniqueResource.h"

namespace {

constexpr DWORD kFullKeyAccess = 0xF003F;  // KEY_ALL_ACCESS

std::vector<BYTE> LocalSystemSid() {
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, sid.data(), &size)) return {};
    sid.resize(size);
    return sid;
}

}  // namespace

bool CRegistryAccessTakeover::Take(HKEY root, const std::wstring& path) {
    Restore();
    UniqueHKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, READ_CONTROL | WRITE_DAC, key.put()) != ERROR_SUCCESS) return false;

    DWORD size = 0;
    if (RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, nullptr, &size) != ERROR_INSUFFICIENT_BUFFER)
        return false;
    std::vector<BYTE> saved(size);
    if (RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, saved.data(), &size) != ERROR_SUCCESS) return false;

    const std::vector<BYTE> user = CurrentUserSid();
    const std::vector<BYTE> system = LocalSystemSid();
    if (user.empty() || system.empty()) return false;
    const DWORD aclSize = static_cast<DWORD>(sizeof(ACL) + 2 * sizeof(ACCESS_ALLOWED_ACE) + user.size() +
                                             system.size());
    std::vector<BYTE> acl(aclSize);
    auto* list = reinterpret_cast<PACL>(acl.data());
    const DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeAcl(list, aclSize, ACL_REVISION) ||
        !AddAccessAllowedAceEx(list, ACL_REVISION, inherit, kFullKeyAccess, const_cast<BYTE*>(user.data())) ||
        !AddAccessAllowedAceEx(list, ACL_REVISION, inherit, kFullKeyAccess, const_cast<BYTE*>(system.data())) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE))
        return false;
    if (RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, &descriptor) != ERROR_SUCCESS) return false;

    m_root = root;
    m_path = path;
    m_saved = std::move(saved);
    return true;
}

void CRegistryAccessTakeover::Restore() {
    if (m_saved.empty()) return;
    UniqueHKey key;
    if (RegOpenKeyExW(m_root, m_path.c_str(), 0, WRITE_DAC, key.put()) == ERROR_SUCCESS)
        RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, m_saved.data());
    m_saved.clear();
}
