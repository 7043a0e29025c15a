#pragma once
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "base/UniqueResource.h"
#include "updater/GdiPlusLogo.h"
#include "updater/OptionsPages.h"
#include "updater/QVDialogBase.h"
#include "updater/QuilletOptions.h"

// The options dialog: a tree of pages beside the page shown, its title, and
// the reset, OK, cancel and help buttons. OK applies every page to the
// record in tree order and closes only when all succeed; the record is not
// touched before OK.
class COptionsDlg : public tavrel::CQVDialogBase {
public:
    COptionsDlg(const std::wstring& programFolder, std::wstring helpAddress, CQuilletOptions& options);
    ~COptionsDlg() override;

    // The pages in tree order (created with the dialog).
    CBaseOptionsDlg& Page(size_t index) { return *m_pages[index]; }
    size_t PageCount() const { return m_pages.size(); }
    // The page shown; -1 before the dialog opens.
    int CurrentPage() const { return m_current; }
    void SelectPage(size_t index);

protected:
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void OnOk();
    void OnReset();
    bool FocusInPage() const;

    std::wstring m_helpAddress;
    CQuilletOptions& m_options;
    std::vector<std::unique_ptr<CBaseOptionsDlg>> m_pages;
    std::vector<HTREEITEM> m_items;
    int m_current = -1;
    UniqueGdiObject m_titleFont;
    UniqueGdiObject m_background{CreateSolidBrush(RGB(0xF5, 0xF5, 0xF5))};
    CGdiPlusLogo m_logo;
};
