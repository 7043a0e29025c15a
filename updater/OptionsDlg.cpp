#include "updater/OptionsDlg.h"

#include <commctrl.h>

#include "app/StartupMessageBox.h"
#include "updater/CaptionFrame.h"
#include "updater/OpenAddress.h"
#include "updater/TavrelIds.h"
#include "updater/TavrelText.h"

COptionsDlg::COptionsDlg(const std::wstring& programFolder, std::wstring helpAddress, CQuilletOptions& options)
    : CQVDialogBase(IDD_OPTIONS, programFolder),
      m_helpAddress(std::move(helpAddress)),
      m_options(options),
      m_logo(programFolder + L"\\Images\\Logo.png", CCaptionFrame::kBackground) {
    m_pages.push_back(std::make_unique<CGeneralOptionsDlg>());
    m_pages.push_back(std::make_unique<CScheduleOptionsDlg>());
}

COptionsDlg::~COptionsDlg() = default;

BOOL COptionsDlg::OnInitDialog() {
    SetWindowTextW(Window(), TavrelText(IDS_OPTIONS_CAPTION).c_str());
    SetTitle(TavrelText(IDS_OPTIONS_CAPTION));
    m_logo.Attach(GetDlgItem(Window(), IDC_LOGO));

    // The page title: the static's font at double height, bold, smoothed.
    HWND title = GetDlgItem(Window(), IDC_OPTIONS_PAGE_TITLE);
    LOGFONTW font{};
    if (GetObjectW(reinterpret_cast<HFONT>(SendMessageW(title, WM_GETFONT, 0, 0)), sizeof(font), &font)) {
        font.lfHeight *= 2;
        font.lfWeight = FW_BOLD;
        font.lfQuality = ANTIALIASED_QUALITY;
        m_titleFont.reset(CreateFontIndirectW(&font));
        if (m_titleFont) SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(m_titleFont.get()), FALSE);
    }

    RECT place{};
    GetWindowRect(GetDlgItem(Window(), IDC_OPTIONS_PLACEHOLDER), &place);
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&place), 2);
    HWND tree = GetDlgItem(Window(), IDC_OPTIONS_TREE);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        HWND page = m_pages[i]->Create(Window());
        SetWindowPos(page, GetDlgItem(Window(), IDC_OPTIONS_PLACEHOLDER), place.left, place.top,
                     place.right - place.left, place.bottom - place.top, SWP_NOACTIVATE | SWP_HIDEWINDOW);
        m_pages[i]->Fill(m_options);
        std::wstring text = TavrelText(m_pages[i]->TitleId());
        TVINSERTSTRUCTW insert{};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = &text[0];
        insert.item.lParam = static_cast<LPARAM>(i);
        m_items.push_back(reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert))));
    }
    SelectPage(0);
    return TRUE;
}

void COptionsDlg::SelectPage(size_t index) {
    if (index >= m_pages.size() || static_cast<int>(index) == m_current) return;
    if (m_current >= 0) ShowWindow(m_pages[m_current]->Window(), SW_HIDE);
    m_current = static_cast<int>(index);
    ShowWindow(m_pages[index]->Window(), SW_SHOW);
    SetDlgItemTextW(Window(), IDC_OPTIONS_PAGE_TITLE, TavrelText(m_pages[index]->TitleId()).c_str());
    HWND tree = GetDlgItem(Window(), IDC_OPTIONS_TREE);
    if (index < m_items.size() && reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)) !=
                                      m_items[index])
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(m_items[index]));
}

bool COptionsDlg::FocusInPage() const {
    HWND focus = GetFocus();
    for (const auto& page : m_pages)
        if (focus && (focus == page->Window() || IsChild(page->Window(), focus))) return true;
    return false;
}

void COptionsDlg::OnOk() {
    // Apply to a copy: a page that fails leaves the caller's record as it
    // was.
    CQuilletOptions applied = m_options;
    for (const auto& page : m_pages) {
        if (!page->Apply(applied)) {
            ShowMessageBox(Window(), TavrelText(IDS_NO_DAY_CHOSEN), TavrelText(IDS_OPTIONS_TITLE),
                           MB_OK | MB_ICONWARNING);
            return;
        }
    }
    m_options = applied;
    EndDialog(Window(), IDOK);
}

void COptionsDlg::OnReset() {
    if (ShowMessageBox(Window(), TavrelText(IDS_ASK_RESET), TavrelText(IDS_OPTIONS_TITLE),
                       MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    for (const auto& page : m_pages) page->Reset();
}

INT_PTR COptionsDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
            // Enter and Escape typed in a page do not end the dialog; a
            // click moves the focus to the button first.
            if (FocusInPage()) return TRUE;
            if (LOWORD(wParam) == IDOK)
                OnOk();
            else
                EndDialog(Window(), IDCANCEL);
            return TRUE;
        case IDC_OPTIONS_RESET:
            OnReset();
            return TRUE;
        case IDC_OPTIONS_HELP:
            (void)OpenWebAddress(Window(), m_helpAddress);
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == IDC_OPTIONS_TREE && header->code == TVN_SELCHANGEDW) {
            const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lParam);
            SelectPage(static_cast<size_t>(change->itemNew.lParam));
            return TRUE;
        }
        break;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID == IDC_LOGO) {
            m_logo.Draw(*item);
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<INT_PTR>(m_background.get());
    }
    }
    return CQVDialogBase::DialogProc(message, wParam, lParam);
}
