#include "AdminOnlyAccess.h"

#include <aclapi.h>
#include <sddl.h>

#include "base/CurrentUser.h"
#include "base/UniqueResource.h"

namespace {

// Rights that change a file's contents, a folder's entries, the object's
// existence, or who may do so.
constexpr ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                      WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The installer service ("NT SERVICE\TrustedInstaller").
constexpr const wchar_t* kInstallerService = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

std::vector<BYTE> SidBytes(PSID sid) {
    if (!sid || !IsValidSid(sid)) return {};
    std::vector<BYTE> copy(GetLengthSid(sid));
    if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) return {};
    return copy;
}

std::vector<BYTE> SidFromText(const wchar_t* text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(text, &sid)) return {};
    UniqueLocalMemory owner(sid);
    return SidBytes(sid);
}

// Judges what the system returned and frees it.
bool JudgeDescriptor(PSECURITY_DESCRIPTOR descriptor, PSID owner, PACL dacl, const CAdminPrincipals& admins) {
    UniqueLocalMemory freeDescriptor(descriptor);
    return OnlyAdminsCanChange(owner, dacl, admins);
}

}  // namespace

CAdminPrincipals::CAdminPrincipals() {
    for (const wchar_t* text : {L"S-1-5-32-544", L"S-1-5-18", kInstallerService}) {
        std::vector<BYTE> sid = SidFromText(text);
        if (!sid.empty()) m_sids.push_back(std::move(sid));
    }
}

CAdminPrincipals CAdminPrincipals::ForCurrentProcess() {
    CAdminPrincipals admins;
    std::vector<BYTE> administrators = SidFromText(L"S-1-5-32-544");
    BOOL member = FALSE;
    if (!administrators.empty() && CheckTokenMembership(nullptr, administrators.data(), &member) && member) {
        std::vector<BYTE> self = CurrentUserSid();
        if (!self.empty()) admins.AddAccount(self.data());
    }
    return admins;
}

void CAdminPrincipals::AddAccount(PSID sid) {
    std::vector<BYTE> copy = SidBytes(sid);
    if (!copy.empty()) m_sids.push_back(std::move(copy));
}

bool CAdminPrincipals::Contains(PSID sid) const {
    if (!sid || !IsValidSid(sid)) return false;
    for (const std::vector<BYTE>& known : m_sids)
        if (EqualSid(const_cast<BYTE*>(known.data()), sid)) return true;
    return false;
}

bool OnlyAdminsCanChange(PSID owner, const ACL* dacl, const CAdminPrincipals& admins) {
    // The owner may always rewrite the access list.
    if (!dacl || !admins.Contains(owner)) return false;
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* entry = nullptr;
        if (!GetAce(const_cast<ACL*>(dacl), index, &entry)) return false;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // for children only
        switch (header->AceType) {
            case ACCESS_DENIED_ACE_TYPE:
            case ACCESS_DENIED_CALLBACK_ACE_TYPE:
            case ACCESS_DENIED_OBJECT_ACE_TYPE:
            case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
            case SYSTEM_AUDIT_ACE_TYPE:
            case SYSTEM_ALARM_ACE_TYPE:
            case SYSTEM_MANDATORY_LABEL_ACE_TYPE:
                continue;  // grants nothing
            case ACCESS_ALLOWED_ACE_TYPE:
            case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
                const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
                if ((allowed->Mask & kChangeRights) &&
                    !admins.Contains(const_cast<DWORD*>(&allowed->SidStart)))
                    return false;
                continue;
            }
            default: {
                // Other allowing kinds (object, compound entries): whoever
                // they name counts as someone else.
                const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
                if (allowed->Mask & kChangeRights) return false;
                continue;
            }
        }
    }
    return true;
}

bool OnlyAdminsCanChange(HANDLE object, const CAdminPrincipals& admins) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    return JudgeDescriptor(descriptor, owner, dacl, admins);
}

bool OnlyAdminsCanChange(const std::wstring& path, const CAdminPrincipals& admins) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    return JudgeDescriptor(descriptor, owner, dacl, admins);
}
