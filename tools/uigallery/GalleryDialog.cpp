#include "GalleryDialog.h"

#include <memory>

#include "GalleryIds.h"
#include "base/FileBytes.h"
#include "ui/Skin.h"

CGalleryDialog::CGalleryDialog() : CQVDialogBase(IDD_GALLERY) {
    CSkin& skin = TheSkin();
    SetClientColor(skin.GetColor(L"client/bg"));
    SetFrameColor(skin.GetColor(L"nav/frame/alt"));
    SetCaption(L"Widget gallery");
}

CGlassButton& CGalleryDialog::Button(int id) {
    switch (id) {
    case IDC_BTN_DEFAULT: return m_default;
    case IDC_BTN_DISABLED: return m_disabled;
    case IDC_BTN_PICTURE: return m_picture;
    case IDC_BTN_PRESSED: return m_pressed;
    case IDC_BTN_LARGE: return m_large;
    default: return m_normal;
    }
}

int CGalleryDialog::Commands(int id) const {
    int count = 0;
    for (int command : m_commands) count += command == id;
    return count;
}

BOOL CGalleryDialog::OnInitDialog() {
    HWND w = Window();
    m_normal.Attach(GetDlgItem(w, IDC_BTN_NORMAL), 8);
    m_default.Attach(GetDlgItem(w, IDC_BTN_DEFAULT), 8, nullptr, true);
    m_disabled.Attach(GetDlgItem(w, IDC_BTN_DISABLED), 8);
    m_picture.Attach(GetDlgItem(w, IDC_BTN_PICTURE), 8, L"images\\arrow.png");
    m_pressed.Attach(GetDlgItem(w, IDC_BTN_PRESSED), 8);
    SendDlgItemMessageW(w, IDC_BTN_PRESSED, BM_SETSTATE, TRUE, 0);
    RECT large{};
    GetClientRect(GetDlgItem(w, IDC_BTN_LARGE), &large);
    // Large buttons round their ends fully, as the scan page's start button.
    m_large.Attach(GetDlgItem(w, IDC_BTN_LARGE), 0.9f * (large.bottom - 2) / 2, L"images\\arrow.png", true, true);
    m_group.Replace(w, IDC_GROUP, IDC_THEMED_GROUP);

    HWND place = GetDlgItem(w, IDC_TREE_PLACE);
    RECT r{};
    GetWindowRect(place, &r);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
    m_tree.SetCountedLevel(4);
    m_tree.Create(w, r, IDC_TREE, WS_EX_CLIENTEDGE);
    m_tree.SetCountMode(1);
    if (m_fillTree) FillSampleScan(m_tree, 12, ModuleFolder(nullptr) + L"images\\Intro.png");
    return TRUE;
}

INT_PTR CGalleryDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        m_commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == IDCANCEL) {
            DestroyWindow(Window());
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NMSCANTREE*>(lParam);
        if (nm && nm->hdr.idFrom == IDC_TREE) {
            m_notifications.push_back({nm->hdr.code, nm->node, nm->checked, nm->expanded});
            return TRUE;
        }
        break;
    }
    case WM_CLOSE:
        DestroyWindow(Window());
        return TRUE;
    default:
        break;
    }
    return CQVDialogBase::DialogProc(message, wParam, lParam);
}

namespace {

struct SampleInserter {
    CScanTree& tree;
    INT_PTR nextId = 1;

    TreeNode* Add(TreeNode* parent, int level, const std::wstring& text, const std::wstring& description,
                  bool checked = true, bool expanded = false, bool enabled = true, const wchar_t* picture = nullptr) {
        auto* data = new NODE_DATA;
        data->level = level;
        data->text = text;
        data->description = description;
        data->id = nextId++;
        if (picture) data->picture = CSkin::LoadSkinImage(picture);
        TreeInsertInfo info{parent, static_cast<BYTE>(expanded), static_cast<BYTE>(enabled), static_cast<BYTE>(checked),
                            data};
        return reinterpret_cast<TreeNode*>(
            SendMessageW(tree.Window(), WM_TREE_INSERT_NODE, reinterpret_cast<WPARAM>(&info), 0));
    }
};

}  // namespace

void FillSampleScan(CScanTree& tree, int itemsPerEntity, const std::wstring& picturePath) {
    SampleInserter in{tree};
    TreeNode* root = tree.Model().Root();
    const std::wstring profile = L"C:\\Users\\dana\\AppData\\Local\\Fox Browser\\Profiles\\k3x9v2.default\\cache2\\entries\\";

    TreeNode* internet = in.Add(root, 1, L"Internet", L"Traces of your web browsing", true, true, true,
                                L"images\\nav-scan-lg.png");
    TreeNode* fox = in.Add(internet, 2, L"Fox Browser", L"", true, true);
    TreeNode* cache = in.Add(fox, 3, L"Cache", L"Pages and pictures kept by the browser", true, true);
    in.Add(cache, 4, picturePath, L"");
    for (int i = 0; i < itemsPerEntity; ++i) {
        wchar_t name[64];
        swprintf(name, 64, L"%08X%08X%08X", 0x3A7C19E4u * (i + 1), 0x9F01B2C3u ^ (i * 7919u), 0x51D0u + i);
        in.Add(cache, 4, profile + name, L"", i % 5 != 3);
    }
    TreeNode* cookies = in.Add(fox, 3, L"Cookies", L"Small files that sites leave", true, false);
    for (int i = 0; i < 4; ++i) in.Add(cookies, 4, L"cookies.sqlite: tracker" + std::to_wstring(i) + L".example", L"");
    TreeNode* ie = in.Add(internet, 2, L"Internet Explorer", L"", true, true);
    TreeNode* typed = in.Add(ie, 3, L"Typed addresses", L"Addresses typed into the address bar", false, true);
    in.Add(typed, 4, L"HKCU\\Software\\Microsoft\\Internet Explorer\\TypedURLs\\url1", L"");
    in.Add(typed, 4, L"HKCU\\Software\\Microsoft\\Internet Explorer\\TypedURLs\\url2", L"");

    TreeNode* windows = in.Add(root, 1, L"Windows", L"Traces that Windows keeps of your work", true, false, true,
                               L"images\\nav-settings-lg.png");
    TreeNode* explorer = in.Add(windows, 2, L"Windows Explorer", L"", true, true);
    TreeNode* recent = in.Add(explorer, 3, L"Recent documents", L"Shortcuts to files you opened", true, false);
    for (int i = 0; i < itemsPerEntity; ++i)
        in.Add(recent, 4, L"C:\\Users\\dana\\AppData\\Roaming\\Microsoft\\Windows\\Recent\\report-" +
                              std::to_wstring(2020 + i) + L".lnk", L"");
    TreeNode* run = in.Add(explorer, 3, L"Run history", L"Commands typed into the Run box", true, false);
    in.Add(run, 4, L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU\\a", L"");

    TreeNode* apps = in.Add(root, 1, L"Applications", L"Lists of recent files of your programs", true, true, true,
                            L"images\\nav-about-lg.png");
    TreeNode* wordpad = in.Add(apps, 2, L"WordPad", L"", true, true);
    TreeNode* mru = in.Add(wordpad, 3, L"Recent file list", L"Files opened in WordPad", true, true);
    in.Add(mru, 4, L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Wordpad\\Recent File List\\File1", L"");
    in.Add(mru, 4, L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Wordpad\\Recent File List\\File2", L"",
           true, false, false);
    TreeNode* player = in.Add(apps, 2, L"Media Player Lite", L"", true, true);
    TreeNode* media = in.Add(player, 3, L"Recent media", L"Media files played lately", true, false);
    in.Add(media, 4, L"C:\\Users\\dana\\Music\\evening-mix.mp3", L"");
}
