#pragma once
// Reading painted controls through the accessibility interfaces, as a
// screen reader does: the window's client object, its children and their
// properties, and the events the controls raise.
#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "base/ComPtr.h"

namespace accesstest {

// The object a window gives for OBJID_CLIENT (through WM_GETOBJECT).
inline ComPtr<IAccessible> ClientObject(HWND window) {
    ComPtr<IAccessible> object;
    AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible, object.put_void());
    return object;
}

inline VARIANT Child(long id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

inline std::wstring Text(HRESULT (STDMETHODCALLTYPE IAccessible::*getter)(VARIANT, BSTR*), IAccessible* object,
                         long id) {
    BSTR text = nullptr;
    if ((object->*getter)(Child(id), &text) != S_OK || !text) return std::wstring();
    std::wstring result(text, SysStringLen(text));
    SysFreeString(text);
    return result;
}
inline std::wstring Name(IAccessible* o, long id = CHILDID_SELF) { return Text(&IAccessible::get_accName, o, id); }
inline std::wstring Value(IAccessible* o, long id = CHILDID_SELF) { return Text(&IAccessible::get_accValue, o, id); }
inline std::wstring Shortcut(IAccessible* o, long id = CHILDID_SELF) {
    return Text(&IAccessible::get_accKeyboardShortcut, o, id);
}
inline std::wstring DefaultAction(IAccessible* o, long id = CHILDID_SELF) {
    return Text(&IAccessible::get_accDefaultAction, o, id);
}

inline long Number(HRESULT (STDMETHODCALLTYPE IAccessible::*getter)(VARIANT, VARIANT*), IAccessible* object,
                   long id) {
    VARIANT v;
    VariantInit(&v);
    if ((object->*getter)(Child(id), &v) != S_OK || v.vt != VT_I4) return -1;
    return v.lVal;
}
inline long Role(IAccessible* o, long id = CHILDID_SELF) { return Number(&IAccessible::get_accRole, o, id); }
inline long State(IAccessible* o, long id = CHILDID_SELF) { return Number(&IAccessible::get_accState, o, id); }

// The child ids AccessibleChildren gives (simple elements only).
inline std::vector<long> Children(IAccessible* object) {
    long count = 0;
    object->get_accChildCount(&count);
    std::vector<VARIANT> items(static_cast<size_t>(count) + 1);
    LONG got = 0;
    std::vector<long> ids;
    if (FAILED(AccessibleChildren(object, 0, count, items.data(), &got))) return ids;
    for (LONG i = 0; i < got; ++i) {
        if (items[static_cast<size_t>(i)].vt == VT_I4) ids.push_back(items[static_cast<size_t>(i)].lVal);
        VariantClear(&items[static_cast<size_t>(i)]);
    }
    return ids;
}

// Records the events of this process's windows while it lives (the hook
// delivers them through this thread's messages: pump before reading).
class WinEvents {
public:
    struct Event {
        DWORD event;
        HWND window;
        LONG object;
        LONG child;
    };
    WinEvents() {
        s_events = &m_events;
        m_hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_END, nullptr, &Record, GetCurrentProcessId(), 0,
                                 WINEVENT_OUTOFCONTEXT);
    }
    ~WinEvents() {
        if (m_hook) UnhookWinEvent(m_hook);
        s_events = nullptr;
    }
    WinEvents(const WinEvents&) = delete;
    WinEvents& operator=(const WinEvents&) = delete;
    bool ok() const { return m_hook != nullptr; }
    std::vector<Event>& events() { return m_events; }
    // Whether event arrived for child of window's client object.
    bool Has(DWORD event, HWND window, LONG child) const {
        for (const Event& e : m_events)
            if (e.event == event && e.window == window && e.object == OBJID_CLIENT && e.child == child) return true;
        return false;
    }

private:
    static void CALLBACK Record(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
        if (s_events) s_events->push_back(Event{event, window, object, child});
    }
    static inline std::vector<Event>* s_events = nullptr;
    HWINEVENTHOOK m_hook = nullptr;
    std::vector<Event> m_events;
};

}  // namespace accesstest
