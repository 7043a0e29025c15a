#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Whether only administrators can change a file or folder: who may write it,
// add to it, delete it, or change its access list or owner. A shared folder
// that others can change may hold files planted by any user, which an
// administrator's program must not follow.

// The principals counted as administrators: the built-in administrators
// group, the local system, the installer service, and any accounts added.
class CAdminPrincipals {
public:
    CAdminPrincipals();
    // The same, plus the account of the calling process when that process
    // holds the administrators group (an account that runs as administrator
    // is one).
    static CAdminPrincipals ForCurrentProcess();

    void AddAccount(PSID sid);
    bool Contains(PSID sid) const;

private:
    std::vector<std::vector<BYTE>> m_sids;
};

// True when the owner is one of the principals and no allowing entry of the
// access list that applies to the object itself grants a right to change it
// to anyone else. A missing owner or a missing access list (which lets
// everyone in) gives false.
bool OnlyAdminsCanChange(PSID owner, const ACL* dacl, const CAdminPrincipals& admins);

// The same for an open file or folder (opened with READ_CONTROL) and for a
// path; false when the security information cannot be read.
bool OnlyAdminsCanChange(HANDLE object, const CAdminPrincipals& admins);
bool OnlyAdminsCanChange(const std::wstring& path, const CAdminPrincipals& admins);
