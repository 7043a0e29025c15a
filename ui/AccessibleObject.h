#pragma once
#include <windows.h>
#include <oleacc.h>

#include "base/ComPtr.h"
#include "ui/AccessibleSource.h"

// The IAccessible of a painted control: answers from an IAccessibleSource
// (the control's plain description of itself). Screen readers may keep the
// object after the control is gone, so the control disconnects it when its
// window is destroyed; a disconnected object answers every call with
// RPC_E_DISCONNECTED. It also enumerates its child ids (IEnumVARIANT), so
// AccessibleChildren gives the real ids.
class CAccessibleObject final : public IAccessible, public IEnumVARIANT {
public:
    explicit CAccessibleObject(IAccessibleSource* source) : m_source(source) {}
    CAccessibleObject(const CAccessibleObject&) = delete;
    CAccessibleObject& operator=(const CAccessibleObject&) = delete;

    // For WM_GETOBJECT: the answer for OBJID_CLIENT (making the object in
    // slot on first use), 0 for other object ids.
    static LRESULT AnswerGetObject(ComPtr<CAccessibleObject>& slot, IAccessibleSource& source, WPARAM wParam,
                                   LPARAM lParam);
    // Disconnects and releases the object in slot (the window is going).
    static void Disconnect(ComPtr<CAccessibleObject>& slot);
    // The event for a child of window's client object (NotifyWinEvent).
    static void Notify(DWORD event, HWND window, long childId);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch (no type information)
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }
    // IEnumVARIANT over the child ids
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** clone) override;

private:
    ~CAccessibleObject() = default;
    // S_OK with the description of a known id, else the error to return.
    HRESULT Lookup(const VARIANT& child, AccessibleInfo& info, long* id = nullptr) const;
    HRESULT TextOf(const VARIANT& child, std::wstring AccessibleInfo::*field, BSTR* out) const;
    HRESULT NumberOf(const VARIANT& child, long AccessibleInfo::*field, VARIANT* out) const;

    LONG m_references = 1;
    IAccessibleSource* m_source;
    std::vector<long> m_enumerated;  // snapshot of the child ids for IEnumVARIANT
    size_t m_position = 0;
    bool m_enumerating = false;
};
