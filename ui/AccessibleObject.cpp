#include "ui/AccessibleObject.h"

#include <algorithm>
#include <new>

namespace {

void SetI4(VARIANT* v, long value) {
    VariantInit(v);
    v->vt = VT_I4;
    v->lVal = value;
}

}  // namespace

LRESULT CAccessibleObject::AnswerGetObject(ComPtr<CAccessibleObject>& slot, IAccessibleSource& source, WPARAM wParam,
                                           LPARAM lParam) {
    if (static_cast<LONG>(lParam) != OBJID_CLIENT) return 0;
    if (!slot) {
        auto* object = new (std::nothrow) CAccessibleObject(&source);
        if (!object) return 0;
        *slot.put() = object;
    }
    return LresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(slot.get()));
}

void CAccessibleObject::Disconnect(ComPtr<CAccessibleObject>& slot) {
    if (slot) slot->m_source = nullptr;
    slot.reset();
}

void CAccessibleObject::Notify(DWORD event, HWND window, long childId) {
    if (window) NotifyWinEvent(event, window, OBJID_CLIENT, childId);
}

// ---- IUnknown, IDispatch ----

HRESULT CAccessibleObject::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible)
        *object = static_cast<IAccessible*>(this);
    else if (iid == IID_IEnumVARIANT)
        *object = static_cast<IEnumVARIANT*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CAccessibleObject::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }

ULONG CAccessibleObject::Release() {
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT CAccessibleObject::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

// ---- lookups ----

HRESULT CAccessibleObject::Lookup(const VARIANT& child, AccessibleInfo& info, long* id) const {
    if (!m_source) return RPC_E_DISCONNECTED;
    if (child.vt != VT_I4) return E_INVALIDARG;
    if (child.lVal != CHILDID_SELF && !m_source->HasChild(child.lVal)) return E_INVALIDARG;
    if (!m_source->Describe(child.lVal, info)) return E_INVALIDARG;
    if (id) *id = child.lVal;
    return S_OK;
}

HRESULT CAccessibleObject::TextOf(const VARIANT& child, std::wstring AccessibleInfo::*field, BSTR* out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    AccessibleInfo info;
    const HRESULT hr = Lookup(child, info);
    if (FAILED(hr)) return hr;
    const std::wstring& text = info.*field;
    if (text.empty()) return S_FALSE;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// ---- IAccessible ----

HRESULT CAccessibleObject::get_accParent(IDispatch** parent) {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!m_source) return RPC_E_DISCONNECTED;
    return AccessibleObjectFromWindow(m_source->AccessibleWindow(), static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                      reinterpret_cast<void**>(parent));
}

HRESULT CAccessibleObject::get_accChildCount(long* count) {
    if (!count) return E_POINTER;
    *count = 0;
    if (!m_source) return RPC_E_DISCONNECTED;
    *count = static_cast<long>(m_source->ChildIds().size());
    return S_OK;
}

HRESULT CAccessibleObject::get_accChild(VARIANT child, IDispatch** dispatch) {
    if (!dispatch) return E_POINTER;
    *dispatch = nullptr;
    AccessibleInfo info;
    const HRESULT hr = Lookup(child, info);
    if (FAILED(hr)) return hr;
    if (child.lVal == CHILDID_SELF) {
        AddRef();
        *dispatch = static_cast<IAccessible*>(this);
        return S_OK;
    }
    return S_FALSE;  // the children are simple elements
}

HRESULT CAccessibleObject::get_accName(VARIANT child, BSTR* name) { return TextOf(child, &AccessibleInfo::name, name); }
HRESULT CAccessibleObject::get_accValue(VARIANT child, BSTR* value) {
    return TextOf(child, &AccessibleInfo::value, value);
}
HRESULT CAccessibleObject::get_accDescription(VARIANT child, BSTR* description) {
    return TextOf(child, &AccessibleInfo::description, description);
}
HRESULT CAccessibleObject::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
    return TextOf(child, &AccessibleInfo::shortcut, shortcut);
}
HRESULT CAccessibleObject::get_accDefaultAction(VARIANT child, BSTR* action) {
    return TextOf(child, &AccessibleInfo::defaultAction, action);
}

HRESULT CAccessibleObject::NumberOf(const VARIANT& child, long AccessibleInfo::*field, VARIANT* out) const {
    if (!out) return E_POINTER;
    VariantInit(out);
    AccessibleInfo info;
    const HRESULT hr = Lookup(child, info);
    if (FAILED(hr)) return hr;
    SetI4(out, info.*field);
    return S_OK;
}

HRESULT CAccessibleObject::get_accRole(VARIANT child, VARIANT* role) { return NumberOf(child, &AccessibleInfo::role, role); }
HRESULT CAccessibleObject::get_accState(VARIANT child, VARIANT* state) {
    return NumberOf(child, &AccessibleInfo::state, state);
}

HRESULT CAccessibleObject::get_accHelp(VARIANT, BSTR* help) {
    if (!help) return E_POINTER;
    *help = nullptr;
    return m_source ? S_FALSE : RPC_E_DISCONNECTED;
}

HRESULT CAccessibleObject::get_accHelpTopic(BSTR* file, VARIANT, long* topic) {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return m_source ? S_FALSE : RPC_E_DISCONNECTED;
}

HRESULT CAccessibleObject::get_accFocus(VARIANT* child) {
    if (!child) return E_POINTER;
    VariantInit(child);
    if (!m_source) return RPC_E_DISCONNECTED;
    const long focused = m_source->FocusedChild();
    if (focused < 0) return S_FALSE;
    SetI4(child, focused);
    return S_OK;
}

HRESULT CAccessibleObject::get_accSelection(VARIANT* children) {
    if (!children) return E_POINTER;
    VariantInit(children);
    if (!m_source) return RPC_E_DISCONNECTED;
    const long selected = m_source->SelectedChild();
    if (selected <= 0) return S_FALSE;
    SetI4(children, selected);
    return S_OK;
}

HRESULT CAccessibleObject::accSelect(long flags, VARIANT child) {
    AccessibleInfo info;
    long id = 0;
    const HRESULT hr = Lookup(child, info, &id);
    if (FAILED(hr)) return hr;
    return m_source->Select(id, flags) ? S_OK : S_FALSE;
}

HRESULT CAccessibleObject::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    AccessibleInfo info;
    const HRESULT hr = Lookup(child, info);
    if (FAILED(hr)) return hr;
    POINT origin{info.location.left, info.location.top};
    ClientToScreen(m_source->AccessibleWindow(), &origin);
    *left = origin.x;
    *top = origin.y;
    *width = info.location.right - info.location.left;
    *height = info.location.bottom - info.location.top;
    return S_OK;
}

HRESULT CAccessibleObject::accNavigate(long direction, VARIANT start, VARIANT* end) {
    if (!end) return E_POINTER;
    VariantInit(end);
    AccessibleInfo info;
    long from = 0;
    const HRESULT hr = Lookup(start, info, &from);
    if (FAILED(hr)) return hr;
    const std::vector<long> ids = m_source->ChildIds();
    long to = 0;
    if (from == CHILDID_SELF) {
        if (ids.empty()) return S_FALSE;
        if (direction == NAVDIR_FIRSTCHILD) to = ids.front();
        else if (direction == NAVDIR_LASTCHILD) to = ids.back();
        else return S_FALSE;  // siblings of the control are the window's business
    } else {
        const auto at = std::find(ids.begin(), ids.end(), from);
        if (at == ids.end()) return S_FALSE;
        if ((direction == NAVDIR_NEXT || direction == NAVDIR_DOWN) && at + 1 != ids.end()) to = *(at + 1);
        else if ((direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP) && at != ids.begin()) to = *(at - 1);
        else return S_FALSE;
    }
    SetI4(end, to);
    return S_OK;
}

HRESULT CAccessibleObject::accHitTest(long left, long top, VARIANT* child) {
    if (!child) return E_POINTER;
    VariantInit(child);
    if (!m_source) return RPC_E_DISCONNECTED;
    POINT p{left, top};
    ScreenToClient(m_source->AccessibleWindow(), &p);
    const long id = m_source->ChildAt(p);
    if (id < 0) return S_FALSE;
    SetI4(child, id);
    return S_OK;
}

HRESULT CAccessibleObject::accDoDefaultAction(VARIANT child) {
    AccessibleInfo info;
    long id = 0;
    const HRESULT hr = Lookup(child, info, &id);
    if (FAILED(hr)) return hr;
    return m_source->DoDefaultAction(id) ? S_OK : DISP_E_MEMBERNOTFOUND;
}

// ---- IEnumVARIANT ----

HRESULT CAccessibleObject::Next(ULONG count, VARIANT* items, ULONG* fetched) {
    if (fetched) *fetched = 0;
    if (!items) return E_POINTER;
    if (!m_source) return RPC_E_DISCONNECTED;
    if (!m_enumerating) Reset();
    ULONG n = 0;
    for (; n < count && m_position < m_enumerated.size(); ++n) SetI4(&items[n], m_enumerated[m_position++]);
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT CAccessibleObject::Skip(ULONG count) {
    if (!m_source) return RPC_E_DISCONNECTED;
    if (!m_enumerating) Reset();
    m_position = std::min<size_t>(m_enumerated.size(), m_position + count);
    return m_position < m_enumerated.size() || count == 0 ? S_OK : S_FALSE;
}

HRESULT CAccessibleObject::Reset() {
    if (!m_source) return RPC_E_DISCONNECTED;
    m_enumerated = m_source->ChildIds();
    m_position = 0;
    m_enumerating = true;
    return S_OK;
}

// A copy would hold the source without the control knowing of it, so it
// could outlive the control: not offered.
HRESULT CAccessibleObject::Clone(IEnumVARIANT** clone) {
    if (clone) *clone = nullptr;
    return E_NOTIMPL;
}
