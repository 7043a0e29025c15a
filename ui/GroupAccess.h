#pragma once
#include <windows.h>

#include "ui/AccessibleSource.h"

// A painted group caption as the accessibility interfaces see it: a
// grouping named by its caption (without "&" marks), with no action.
class CGroupAccess : public IAccessibleSource {
public:
    void Attach(HWND group) { m_group = group; }

    HWND AccessibleWindow() const override { return m_group; }
    bool Describe(long id, AccessibleInfo& info) const override;
    bool DoDefaultAction(long) override { return false; }

private:
    HWND m_group = nullptr;
};
