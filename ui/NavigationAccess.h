#pragma once
#include <windows.h>

#include "ui/AccessibleSource.h"

class CNavigationBar;

// The state flags of a navigation entry (STATE_SYSTEM_...).
long NavigationEntryState(bool enabled, bool selected, bool focused);

// The navigation bar as a list of selectable items: child id i + 1 is
// entry i, named by its caption; its default action chooses the page.
class CNavigationAccess : public IAccessibleSource {
public:
    explicit CNavigationAccess(CNavigationBar& bar) : m_bar(bar) {}

    HWND AccessibleWindow() const override;
    std::vector<long> ChildIds() const override;
    bool HasChild(long id) const override;
    bool Describe(long id, AccessibleInfo& info) const override;
    long FocusedChild() const override;
    long SelectedChild() const override;
    bool DoDefaultAction(long id) override;
    bool Select(long id, long flags) override;

private:
    CNavigationBar& m_bar;
};
