#pragma once
#include <windows.h>

#include "ui/AccessibleSource.h"

// The state flags a push button reports (STATE_SYSTEM_...).
struct ButtonLook {
    bool enabled = true, visible = true, focused = false, isDefault = false, hot = false, pressed = false;
};
long ButtonAccessibleState(const ButtonLook& look);

// A painted push button as the accessibility interfaces see it: its
// caption without the "&" marks, its access key, and "Press" clicking it.
class CButtonAccess : public IAccessibleSource {
public:
    CButtonAccess() = default;
    void Attach(HWND button) { m_button = button; }
    // The button draws the default look (the dialog's default button).
    void SetDefaultLook(bool on) { m_defaultLook = on; }
    void SetHot(bool on) { m_hot = on; }

    HWND AccessibleWindow() const override { return m_button; }
    bool Describe(long id, AccessibleInfo& info) const override;
    bool DoDefaultAction(long id) override;

private:
    HWND m_button = nullptr;
    bool m_defaultLook = false;
    bool m_hot = false;
};
