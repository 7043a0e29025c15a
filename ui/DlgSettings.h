#pragma once
#include <windows.h>

#include "ui/ChildPage.h"
#include "ui/ScanTree.h"

struct TraceNodeBatch;

// The settings page: the catalogue as a tree whose ticks choose what a scan
// looks at. It receives the engine's listing and tells the main window when
// the listing has ended.
class CDlgSettings : public CChildPage {
public:
    explicit CDlgSettings(ICommonInterface& common) : CChildPage(IDD_SETTINGS, common) {}
    CScanTree& Tree() { return m_tree; }
    // Empties the tree before a new listing.
    void Refresh();

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static constexpr UINT IDD_SETTINGS = 130;
    void OnAddNodes(TraceNodeBatch& batch);

    CScanTree m_tree;
    TreeNode* m_last[5] = {};
};

// A page whose own issue has not landed yet: its template, on the page
// background.
class CPlaceholderPage : public CChildPage {
public:
    CPlaceholderPage(UINT templateId, ICommonInterface& common) : CChildPage(templateId, common) {}
};
