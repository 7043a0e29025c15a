#pragma once
#include <windows.h>

#include <string>
#include <vector>

// What a painted control tells the accessibility interfaces, as plain data:
// the control itself is child 0 (CHILDID_SELF), its parts are simple
// elements with positive child ids. CAccessibleObject turns it into an
// IAccessible; tests read it directly.
struct AccessibleInfo {
    std::wstring name;
    std::wstring value;
    std::wstring description;
    std::wstring defaultAction;
    std::wstring shortcut;  // "Alt+S"
    long role = 0;          // ROLE_SYSTEM_...
    long state = 0;         // STATE_SYSTEM_... flags
    RECT location{};        // client coordinates of the control's window
};

class IAccessibleSource {
public:
    virtual ~IAccessibleSource() = default;
    virtual HWND AccessibleWindow() const = 0;
    // The child ids, in reading order.
    virtual std::vector<long> ChildIds() const { return {}; }
    virtual bool HasChild(long id) const {
        (void)id;
        return false;
    }
    // Describes the control (id 0) or a child; false for an unknown id.
    virtual bool Describe(long id, AccessibleInfo& info) const = 0;
    // The child (or 0 for the control) at a client point; -1 outside.
    virtual long ChildAt(POINT client) const;
    // The focused child, 0 when the control itself has the focus, -1 when
    // it does not have the focus.
    virtual long FocusedChild() const;
    // The selected child, or 0 when none.
    virtual long SelectedChild() const { return 0; }
    // Carries out the default action; false when it has none now.
    virtual bool DoDefaultAction(long id) = 0;
    // Moves the focus or selection to a child (SELFLAG_... flags).
    virtual bool Select(long id, long flags) {
        (void)id;
        (void)flags;
        return false;
    }
};

// The text of a window (a control's caption, with its "&" marks).
std::wstring WindowCaption(HWND window);
// The name a caption gives a screen reader: "&" marks removed ("&&" stays
// one "&").
std::wstring AccessibleCaption(const std::wstring& caption);
// "Alt+X" for a caption with an access key, else empty.
std::wstring AccessKeyShortcut(const std::wstring& caption);
// The access key of a caption, upper case, or 0.
wchar_t AccessKeyOf(const std::wstring& caption);

// A text of the string table for the accessibility interfaces, or fallback
// when the skin has none.
std::wstring AccessibleText(UINT id, const wchar_t* fallback);
