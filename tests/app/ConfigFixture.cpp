#include "ConfigFixture.h"

#include <shlobj.h>

#include <string>

#include "ui/Skin.h"

namespace configtest {

namespace {

std::wstring UniqueCompany() {
    static LONG counter = 0;
    return L"VsConfigTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(InterlockedIncrement(&counter));
}

}  // namespace

ConfigPlace::ConfigPlace() : company(UniqueCompany()) {}

ConfigPlace::~ConfigPlace() {
    testsupport::RemoveTree(CompanyFolder(CSIDL_APPDATA));
    testsupport::RemoveTree(CompanyFolder(CSIDL_COMMON_APPDATA));
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + company).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, (L"Software\\" + company).c_str());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\" + company).c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (L"Software\\" + company).c_str());
}

std::wstring ConfigPlace::CompanyFolder(int csidl) const {
    wchar_t base[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, base);
    return std::wstring(base) + L"\\" + company;
}

std::wstring ConfigPlace::PreferencesPath() const {
    return CompanyFolder(CSIDL_COMMON_APPDATA) + L"\\" + app + L"\\AppPreferencesU.dat";
}

void LoadTestSkin(const char* document) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir / L"ui.xml", document);
    (void)TheSkin().Load(nullptr, dir / L"ui.xml");
}

}  // namespace configtest
