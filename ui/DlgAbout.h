#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "ui/ChildPage.h"
#include "ui/GlassButton.h"
#include "ui/ThemeGroup.h"

// The about page: the product's and the definitions' versions, links, help
// and the update functions of the update service library.
class CDlgAbout : public CChildPage {
public:
    using OpenUrl = std::function<void(const std::wstring& url)>;
    CDlgAbout(ICommonInterface& common, OpenUrl openUrl);

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowDefinitionsVersion();
    void ShowLastCheck();

    OpenUrl m_openUrl;
    CGlassButton m_website, m_update, m_support, m_help, m_updateSettings;
    CThemeGroup m_group1, m_group2;
};

// The last-update-check time (seconds since 1970-01-01 UTC) as the user's
// short date; empty for 0 and -1.
std::wstring LastCheckDateText(long long seconds);
