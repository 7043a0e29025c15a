#include "ui/ShredFileDialog.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>

#include "skin/StringIds.h"
#include "ui/ShredderPageLogic.h"
#include "ui/Skin.h"

namespace {

constexpr DWORD kSelectionBuffer = 100000;
constexpr UINT kStripSystemFiles = WM_APP + 1;

bool SameText(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// The names under which the view may show the folder's system files: the
// whole name, and the name without its extension (the shell may hide it).
std::vector<std::wstring> SystemFileNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM)) continue;
        const std::wstring name = data.cFileName;
        names.push_back(name);
        const size_t dot = name.rfind(L'.');
        if (dot != std::wstring::npos && dot > 0) names.push_back(name.substr(0, dot));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

void StripSystemFiles(HWND dialog) {
    wchar_t folder[MAX_PATH] = {};
    if (SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder)) <= 0) return;
    const std::vector<std::wstring> hidden = SystemFileNames(folder);
    if (hidden.empty()) return;
    HWND view = FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr);
    HWND list = view ? FindWindowExW(view, nullptr, WC_LISTVIEWW, nullptr) : nullptr;
    if (!list) return;
    for (int i = ListView_GetItemCount(list) - 1; i >= 0; --i) {
        wchar_t text[MAX_PATH] = {};
        ListView_GetItemText(list, i, 0, text, MAX_PATH);
        if (std::any_of(hidden.begin(), hidden.end(), [&](const std::wstring& n) { return SameText(n, text); }))
            ListView_DeleteItem(list, i);
    }
}

UINT_PTR CALLBACK HookProc(HWND hook, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The view fills after the notification: strip it once it has.
        if (header && header->code == CDN_FOLDERCHANGE) PostMessageW(hook, kStripSystemFiles, 0, 0);
    } else if (message == kStripSystemFiles) {
        StripSystemFiles(GetParent(hook));
    }
    return 0;
}

}  // namespace

std::vector<std::wstring> AskFilesToShred(HWND owner) {
    CSkin& skin = TheSkin();
    const std::wstring title = skin.LoadResString(IDS_SHRED_OPEN_TITLE);
    std::wstring filter = skin.LoadResString(IDS_ALL_FILES_FILTER);
    filter += L'\0';
    filter += L"*.*";
    filter += L'\0';
    wchar_t desktop[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop);
    std::vector<wchar_t> buffer(kSelectionBuffer, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = kSelectionBuffer;
    ofn.lpstrInitialDir = desktop;
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY |
                OFN_NODEREFERENCELINKS | OFN_ENABLESIZING | OFN_ENABLEINCLUDENOTIFY | OFN_DONTADDTORECENT |
                OFN_ENABLEHOOK;
    ofn.lpfnHook = &HookProc;
    if (!GetOpenFileNameW(&ofn)) return {};
    return SplitOpenFileSelection(buffer.data(), buffer.size());
}
