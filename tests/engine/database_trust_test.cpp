// Which privacy.db the engine follows: the common copy only when no one but
// administrators can change it or the folders it lies in.
#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>

#include "EngineTestSupport.h"
#include "base/UniqueResource.h"
#include "engine/AdminOnlyAccess.h"
#include "engine/TraceEngine.h"

using enginetest::EngineFiles;
using enginetest::RecorderWindow;

namespace {

// A descriptor made from its text form, owning its memory.
struct Descriptor {
    explicit Descriptor(const wchar_t* sddl) {
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) memory.reset(sd);
    }
    PSID Owner() const {
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        return memory && GetSecurityDescriptorOwner(memory.get(), &owner, &defaulted) ? owner : nullptr;
    }
    PACL Dacl() const {
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        return memory && GetSecurityDescriptorDacl(memory.get(), &present, &dacl, &defaulted) && present ? dacl
                                                                                                           : nullptr;
    }
    UniqueLocalMemory memory;
};

constexpr const wchar_t* kRunningAdmin = L"S-1-5-21-1-2-3-500";

TEST(AdminOnlyAccess, JudgesOwnersAndAccessLists) {
    struct Case {
        const char* label;
        const wchar_t* sddl;
        bool adminsOnly;
    } cases[] = {
        // What the installer gives the product's folders and files.
        {"system and administrators change, users read", L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)",
         true},
        {"the installer service may change it", L"O:BAD:(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)", true},
        {"the running administrator's own account", L"O:S-1-5-21-1-2-3-500D:(A;;FA;;;S-1-5-21-1-2-3-500)", true},
        {"nobody at all may change it", L"O:BAD:", true},
        {"users denied, then allowed to read", L"O:BAD:(D;;FW;;;BU)(A;;FR;;;BU)", true},
        {"users' full control only for children", L"O:BAD:(A;OICIIO;FA;;;BU)(A;OICIIO;GA;;;CO)", true},
        // What a subfolder of the common folder inherits by default: users
        // may add files and folders.
        {"users add files", L"O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;CI;0x6;;;BU)", false},
        {"everyone writes", L"O:BAD:(A;;FA;;;BA)(A;;FW;;;WD)", false},
        {"authenticated users modify", L"O:BAD:(A;;0x1301bf;;;AU)", false},
        {"users delete", L"O:BAD:(A;;SD;;;BU)", false},
        {"users change the access list", L"O:BAD:(A;;WD;;;BU)", false},
        {"users take ownership", L"O:BAD:(A;;WO;;;BU)", false},
        {"users delete children", L"O:BAD:(A;;0x40;;;BU)", false},
        {"generic write", L"O:BAD:(A;;GW;;;BU)", false},
        {"another account", L"O:BAD:(A;;FA;;;S-1-5-21-1-2-3-1001)", false},
        {"owned by a user", L"O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;BA)", false},
        {"owned by users", L"O:BUD:P(A;;FA;;;BA)", false},
    };
    CAdminPrincipals admins;
    PSID self = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(kRunningAdmin, &self));
    UniqueLocalMemory selfOwner(self);
    admins.AddAccount(self);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Descriptor descriptor(c.sddl);
        ASSERT_TRUE(descriptor.memory);
        EXPECT_EQ(OnlyAdminsCanChange(descriptor.Owner(), descriptor.Dacl(), admins), c.adminsOnly);
    }
    EXPECT_FALSE(OnlyAdminsCanChange(nullptr, Descriptor(L"O:BAD:").Dacl(), admins)) << "no owner";
    EXPECT_FALSE(OnlyAdminsCanChange(Descriptor(L"O:BAD:").Owner(), nullptr, admins)) << "no access list: everyone";
}

TEST(AdminOnlyAccess, CountsTheRunningAccountOnlyForAnAdministrator) {
    PSID self = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(kRunningAdmin, &self));
    UniqueLocalMemory selfOwner(self);
    EXPECT_FALSE(CAdminPrincipals().Contains(self));
    // Tests run as the prefix's user, an administrator.
    PSID administrators = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-32-544", &administrators));
    UniqueLocalMemory administratorsOwner(administrators);
    BOOL member = FALSE;
    ASSERT_TRUE(CheckTokenMembership(nullptr, administrators, &member));
    ASSERT_TRUE(member);
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    UniqueHandle tokenOwner(token);
    BYTE buffer[512];
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
    EXPECT_TRUE(CAdminPrincipals::ForCurrentProcess().Contains(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid));
    EXPECT_FALSE(CAdminPrincipals().Contains(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid));
}

// Gives everyone the right to change the file or folder, through the
// system's own call; false when it fails.
bool LetEveryoneChange(const std::wstring& path) {
    Descriptor open(L"D:(A;;FA;;;BA)(A;;FA;;;WD)");
    return SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, open.Dacl(), nullptr) == ERROR_SUCCESS;
}

bool LetOnlyAdminsChange(const std::wstring& path) {
    Descriptor closed(L"D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;WD)");
    return SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, closed.Dacl(), nullptr) == ERROR_SUCCESS;
}

std::wstring Parent(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

// The engine loads a database of its own from the common folder (version 777)
// or else the shipped copy beside the test program.
TEST(DatabaseTrust, CommonCopyServesOnlyWhenNoOneElseCanChangeItOrItsFolders) {
    struct Case {
        const char* label;
        int opened;  // 0: nothing opened; 1: the file, 2: its folder, 3: the company folder
        bool common;
    } cases[] = {
        {"closed file and folders", 0, true},
        {"file open to everyone", 1, false},
        {"folder open to everyone", 2, false},
        {"company folder open to everyone", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EngineFiles files;
        ASSERT_TRUE(files.WriteDatabase(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tessor_def version=\"777\" date=\"common\">"
            "<Category Name=\"Common\"><Application Name=\"A\"><Entity Name=\"E\">"
            "<Item Type=\"RegKey\" Location=\"HKCU\\Software\\Planted\" Action=\"All\"/>"
            "</Entity></Application></Category></tessor_def>"));
        const std::wstring file = files.DatabasePath();
        const std::wstring levels[] = {file, Parent(file), Parent(Parent(file))};
        for (const std::wstring& path : levels) ASSERT_TRUE(LetOnlyAdminsChange(path));
        if (c.opened) {
            ASSERT_TRUE(LetEveryoneChange(levels[c.opened - 1]));
        }

        RecorderWindow window;
        auto engine = std::make_unique<CTraceEngine>(files.company(), files.app());
        enginetest::LoadCatalogueOk(*engine, window);
        EXPECT_EQ(engine->GetDatabaseVersion() == 777, c.common) << engine->GetDatabaseVersion();
        engine.reset();
        for (const std::wstring& path : levels) ASSERT_TRUE(LetOnlyAdminsChange(path));
    }
}

}  // namespace
