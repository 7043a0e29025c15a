#pragma once
#include <windows.h>

#include "ui/ChildPage.h"
#include "ui/GlassButton.h"
#include "ui/ScanTree.h"

struct TraceNodeBatch;

// The settings page: the catalogue as a tree whose ticks choose what a scan
// looks at, the erase method, automatic cleaning, the logon task and
// restoring the defaults. It receives the engine's listing and tells the
// main window when the listing has ended; until then the erase methods and
// the restore button are off.
class CDlgSettings : public CChildPage {
public:
    explicit CDlgSettings(ICommonInterface& common) : CChildPage(IDD_SETTINGS, common) {}
    CScanTree& Tree() { return m_tree; }
    // Empties the tree before a new listing.
    void Refresh();
    // Restores the defaults after asking (the restore button).
    void RestoreDefaults();

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static constexpr UINT IDD_SETTINGS = 130;
    void OnAddNodes(TraceNodeBatch& batch);
    void OnListDone();
    void RefreshControls();
    void OnCommand(int id, int notification);

    CScanTree m_tree;
    CGlassButton m_restore;
    TreeNode* m_last[5] = {};
};
