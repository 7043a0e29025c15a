#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "ui/CustomTree.h"
#include "ui/GlassButton.h"
#include "ui/QVDialogBase.h"
#include "ui/ScanTree.h"
#include "ui/ThemeGroup.h"

// The widget gallery: a painted pop-up dialog holding a glass button in
// each look, a themed group and a results tree filled with a scan result.
// The gallery program shows it; the widget tests drive it.
class CGalleryDialog : public CQVDialogBase {
public:
    struct Notification {
        UINT code;
        TreeNode* node;
        BYTE checked;
        BYTE expanded;
    };

    CGalleryDialog();

    CGlassButton& Button(int id);
    CThemeGroup& Group() { return m_group; }
    CScanTree& Tree() { return m_tree; }
    std::vector<Notification>& Notifications() { return m_notifications; }
    int Commands(int id) const;
    // Whether the tree is filled with the sample scan at initialisation.
    void SetFillTree(bool fill) { m_fillTree = fill; }

protected:
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    CGlassButton m_normal, m_default, m_disabled, m_picture, m_pressed, m_large;
    CThemeGroup m_group;
    CScanTree m_tree;
    std::vector<Notification> m_notifications;
    std::vector<int> m_commands;
    bool m_fillTree = true;
};

// Fills a tree with a realistic scan result: three categories with their
// applications, entities and found traces (itemsPerEntity items in the
// larger entities). picturePath names an existing picture that one item
// points at, for the thumbnail tooltip.
void FillSampleScan(CScanTree& tree, int itemsPerEntity, const std::wstring& picturePath);
