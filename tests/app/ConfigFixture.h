#pragma once
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "app/CleanAppConfig.h"
#include "support/TempDir.h"

namespace configtest {

// A preferences store under a company name of its own, so that each test
// has its own "AppPreferencesU.dat"; the folders and the registry keys of
// that company are removed afterwards.
class ConfigPlace {
public:
    ConfigPlace();
    ~ConfigPlace();
    ConfigPlace(const ConfigPlace&) = delete;
    ConfigPlace& operator=(const ConfigPlace&) = delete;

    const std::wstring company;
    const std::wstring app = L"Velsprit Test";

    CCleanAppConfig MakeStore() const { return CCleanAppConfig(nullptr, company, app); }
    // Path of the preferences file of this company and application.
    std::wstring PreferencesPath() const;
    // Folder of the company below a shell folder (CSIDL_...).
    std::wstring CompanyFolder(int csidl) const;
};

// Loads the process-wide skin from a document written into a temporary folder.
void LoadTestSkin(const char* document);

}  // namespace configtest
