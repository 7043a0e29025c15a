#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "ui/ChildPage.h"
#include "ui/GlassButton.h"
#include "ui/ThemeGroup.h"

// The shredder page: the user collects files and folders in a list (file
// dialog, dropped from the shell, the Recycle Bin's contents) and shreds
// them through the engine. Entries the engine removed leave the list one by
// one; what stays was not shredded. At the end the page shows what was done
// with each path and what could not be guaranteed. The free space of a
// drive can be wiped from here too.
class CDlgShredder : public CChildPage {
public:
    static constexpr UINT_PTR kFrameTimer = 101;
    // Commands of the add and remove menus.
    static constexpr int kAddFiles = 101;
    static constexpr int kAddRecycleBin = 103;
    static constexpr int kRemoveSelected = 101;
    static constexpr int kRemoveAll = 102;

    explicit CDlgShredder(ICommonInterface& common);
    ~CDlgShredder() override;

    bool PreTranslate(MSG& message) override;

    // What a menu choice does (the menus themselves are modal).
    void RunAddChoice(int command);
    void RunRemoveChoice(int command);

    std::vector<std::wstring> Entries() const;
    int HorizontalExtent() const;
    bool IsBusy() const { return m_busy; }
    bool IsWiping() const { return m_wiping; }
    // How many shreds and wipes have ended since the page was made.
    int FinishedJobs() const { return m_finishedJobs; }
    // The report of the last shred or wipe, as the outcome box shows it.
    std::wstring OutcomeText() const;

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnCommand(int id, int notification);
    void OnDropFiles(HDROP drop);
    void AddFiles();
    void AddRecycleBin();
    // Adds one path (folders with their contents first); `checkDuplicates`
    // is false while the list was empty when the operation began.
    void AddPath(const std::wstring& path, bool checkDuplicates);
    void AddEntry(const std::wstring& entry, bool checkDuplicates);
    // Asks the shred confirmation for the paths until one needed a
    // question; false when it was refused.
    bool ConfirmPaths(const std::vector<std::wstring>& paths);
    void RemoveSelected();
    void RemoveAll();
    void Shred();
    void OnShredProgress(const wchar_t* path, int percent);
    void OnShredDone();
    void WipeFreeSpace();
    void OnWipeDone(LPARAM result);
    void EnableControls(bool enable);
    void ShowMenu(int buttonId, const std::vector<std::pair<int, std::wstring>>& items);
    void DrawNextFrame();
    void SetOutcome(const std::wstring& text);
    std::wstring RecycleBinName() const;

    HWND m_list = nullptr;
    CThemeGroup m_listGroup, m_passesGroup;
    CGlassButton m_add, m_remove, m_shred, m_cancel, m_wipe;
    int m_extent = 0;
    bool m_busy = false;
    bool m_wiping = false;
    bool m_cancelled = false;
    int m_finishedJobs = 0;
    std::wstring m_wipeDrive;
    std::vector<std::wstring> m_missing;  // entries gone before the shred began
};
