#include "updater/HtmlCtrl.h"

#include "updater/OpenAddress.h"
#include "updater/ProductPromotion.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>
#include <ocidl.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "base/ComPtr.h"
#include "ui/Drawing.h"
#include "ui/PaintBuffer.h"
#include "ui/WindowClass.h"

namespace {

const wchar_t kPictureViewClass[] = L"QuilletPromotionView";
// The HTML document class of the system's engine (not in every import library).
const CLSID kHtmlDocumentClass = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
// The web browser's event interface (DWebBrowserEvents2).
const IID kBrowserEvents = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

// The control the system's host made for a window, or null.
ComPtr<IWebBrowser2> BrowserOfWindow(HWND window) {
    ComPtr<IWebBrowser2> browser;
    HMODULE atl = GetModuleHandleW(L"atl.dll");
    using GetControlFn = HRESULT(WINAPI*)(HWND, IUnknown**);
    auto getControl =
        atl ? reinterpret_cast<GetControlFn>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxGetControl"))) : nullptr;
    ComPtr<IUnknown> control;
    if (getControl && SUCCEEDED(getControl(window, control.put())) && control)
        control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(browser.put()));
    return browser;
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    const size_t n = wcslen(prefix);
    return text.size() >= n && CompareStringOrdinal(text.c_str(), static_cast<int>(n), prefix, static_cast<int>(n),
                                                    TRUE) == CSTR_EQUAL;
}

std::wstring Unescape(const std::wstring& text) {
    static const struct {
        const wchar_t* entity;
        wchar_t c;
    } entities[] = {{L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&#39;", L'\''}};
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& e : entities) {
            const size_t n = wcslen(e.entity);
            if (text.compare(i, n, e.entity) == 0) {
                out += e.c;
                i += n;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
    return text;
}

// The value of attribute in the first tag named tag; empty when absent.
std::wstring FirstAttribute(const std::wstring& html, const std::wstring& lowered, const wchar_t* tag,
                            const wchar_t* attribute) {
    const std::wstring open = std::wstring(L"<") + tag;
    for (size_t at = lowered.find(open); at != std::wstring::npos; at = lowered.find(open, at + 1)) {
        const size_t after = at + open.size();
        if (after < lowered.size() && !iswspace(lowered[after]) && lowered[after] != L'>') continue;
        const size_t end = lowered.find(L'>', after);
        if (end == std::wstring::npos) return std::wstring();
        const std::wstring name = std::wstring(attribute) + L"=";
        for (size_t a = lowered.find(name, after); a != std::wstring::npos && a < end; a = lowered.find(name, a + 1)) {
            if (!iswspace(lowered[a - 1])) continue;
            size_t value = a + name.size();
            if (value >= end) return std::wstring();
            const wchar_t quote = html[value];
            size_t stop;
            if (quote == L'"' || quote == L'\'') {
                ++value;
                stop = html.find(quote, value);
                if (stop == std::wstring::npos || stop > end) stop = end;
            } else {
                stop = value;
                while (stop < end && !iswspace(html[stop])) ++stop;
            }
            return Unescape(html.substr(value, stop - value));
        }
        return std::wstring();
    }
    return std::wstring();
}

}  // namespace

AppLink LookUpAppLink(const std::wstring& address, const std::vector<HtmlCommand>& table) {
    AppLink link;
    if (!StartsWithNoCase(address, L"app:")) return link;
    link.isApp = true;
    const std::wstring name = address.substr(4);
    for (const auto& entry : table)
        if (CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), entry.name, -1, TRUE) == CSTR_EQUAL)
            link.command = entry.command;
    return link;
}

std::wstring BuildPromotionHtml(const std::wstring& picture, const std::wstring& link) {
    return L"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-16\"></head>"
           L"<body style=\"margin:0;padding:0;overflow:hidden\" scroll=\"no\">"
           L"<a href=\"" + EscapeHtmlAttribute(link) + L"\"><img src=\"" + EscapeHtmlAttribute(picture) +
           L"\" border=\"0\" alt=\"\"></a></body></html>";
}

PromotionContent ParsePromotionHtml(const std::wstring& html) {
    const std::wstring lowered = Lower(html);
    return PromotionContent{FirstAttribute(html, lowered, L"img", L"src"), FirstAttribute(html, lowered, L"a", L"href")};
}

std::wstring LocalPicturePath(const std::wstring& address) {
    if (StartsWithNoCase(address, L"file:")) {
        wchar_t path[MAX_PATH * 2] = {};
        DWORD size = MAX_PATH * 2;
        return PathCreateFromUrlW(address.c_str(), path, &size, 0) == S_OK ? path : std::wstring();
    }
    const bool drive = address.size() > 2 && iswalpha(address[0]) && address[1] == L':' &&
                       (address[2] == L'\\' || address[2] == L'/');
    const bool unc = address.size() > 2 && address[0] == L'\\' && address[1] == L'\\';
    return drive || unc ? address : std::wstring();
}

// Receives the browser's events: a navigation to an app: address is
// cancelled and turned into its command.
class CHtmlCtrl::BrowserEvents : public IDispatch {
public:
    explicit BrowserEvents(CHtmlCtrl* owner) : m_owner(owner) {}
    void Detach() { m_owner = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kBrowserEvents)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&m_references);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        // BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData,
        // Headers, Cancel): arguments arrive last first.
        if (id != DISPID_BEFORENAVIGATE2 || !params || params->cArgs != 7 || !m_owner) return S_OK;
        const VARIANT* url = &params->rgvarg[5];
        if (url->vt == (VT_BYREF | VT_VARIANT) && url->pvarVal) url = url->pvarVal;
        if (url->vt != VT_BSTR || !url->bstrVal) return S_OK;
        VARIANT& cancel = params->rgvarg[0];
        if (!m_owner->OnNavigate(std::wstring(url->bstrVal, SysStringLen(url->bstrVal))) &&
            cancel.vt == (VT_BYREF | VT_BOOL) && cancel.pboolVal)
            *cancel.pboolVal = VARIANT_TRUE;
        return S_OK;
    }

private:
    virtual ~BrowserEvents() = default;
    LONG m_references = 1;
    CHtmlCtrl* m_owner;
};

CHtmlCtrl::~CHtmlCtrl() {
    if (m_eventSource) {
        ComPtr<IConnectionPointContainer> container;
        ComPtr<IConnectionPoint> point;
        if (SUCCEEDED(m_eventSource->QueryInterface(IID_IConnectionPointContainer,
                                                    reinterpret_cast<void**>(container.put()))) &&
            SUCCEEDED(container->FindConnectionPoint(kBrowserEvents, point.put())))
            point->Unadvise(m_eventCookie);
        m_eventSource->Release();
    }
    if (m_events) {
        m_events->Detach();
        m_events->Release();
    }
    if (m_window) DestroyWindow(m_window);
}

void CHtmlCtrl::ListenToBrowser() {
    ComPtr<IWebBrowser2> browser = BrowserOfWindow(m_window);
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    if (!browser ||
        FAILED(browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put()))) ||
        FAILED(container->FindConnectionPoint(kBrowserEvents, point.put())))
        return;
    m_events = new BrowserEvents(this);
    if (FAILED(point->Advise(static_cast<IDispatch*>(m_events), &m_eventCookie))) return;
    browser->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_eventSource));
}

bool CHtmlCtrl::EngineAvailable() {
    static const bool available = [] {
        const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        bool made = false;
        {
            ComPtr<IHTMLDocument2> document;
            made = SUCCEEDED(CoCreateInstance(kHtmlDocumentClass, nullptr, CLSCTX_INPROC_SERVER, IID_IHTMLDocument2,
                                              reinterpret_cast<void**>(document.put())));
        }
        if (SUCCEEDED(init)) CoUninitialize();
        return made;
    }();
    return available;
}

bool CHtmlCtrl::Create(HWND parent, const RECT& rect, int id) {
    if (EngineAvailable() && CreateBrowser(parent, rect, id)) {
        m_usesEngine = true;
        return true;
    }
    RegisterWindowClassOnce(kPictureViewClass, &ObjectWindowProc<CHtmlCtrl>, 0);
    CreateWindowExW(0, kPictureViewClass, L"about:blank", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
    return m_window != nullptr;
}

// The browser comes from the system's control host (atl.dll), which makes a
// web browser for a window whose text is an address.
bool CHtmlCtrl::CreateBrowser(HWND parent, const RECT& rect, int id) {
    HMODULE atl = LoadLibraryW(L"atl.dll");
    if (!atl) return false;
    using InitFn = BOOL(WINAPI*)();
    auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxWinInit")));
    if (!init || !init()) return false;
    m_window = CreateWindowExW(0, L"AtlAxWin", L"about:blank", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (m_window) ListenToBrowser();
    return m_window != nullptr;
}

bool CHtmlCtrl::WriteDocument(const std::wstring& html) {
    ComPtr<IWebBrowser2> browser = BrowserOfWindow(m_window);
    if (!browser) return false;
    // The blank page may still be loading: wait for its document, briefly.
    ComPtr<IDispatch> dispatch;
    for (int attempt = 0; attempt < 20 && !dispatch; ++attempt) {
        if (FAILED(browser->get_Document(dispatch.put())) || !dispatch) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            Sleep(25);
        }
    }
    if (!dispatch) return false;
    ComPtr<IHTMLDocument2> document;
    if (FAILED(dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(document.put())))) return false;
    SAFEARRAY* lines = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    if (!lines) return false;
    VARIANT* item = nullptr;
    bool written = false;
    if (SUCCEEDED(SafeArrayAccessData(lines, reinterpret_cast<void**>(&item)))) {
        item->vt = VT_BSTR;
        item->bstrVal = SysAllocStringLen(html.data(), static_cast<UINT>(html.size()));
        SafeArrayUnaccessData(lines);
        ComPtr<IDispatch> opened;
        BSTR type = SysAllocString(L"text/html");
        VARIANT empty{};
        written = SUCCEEDED(document->open(type, empty, empty, empty, opened.put())) &&
                  SUCCEEDED(document->write(lines)) && SUCCEEDED(document->close());
        SysFreeString(type);
    }
    SafeArrayDestroy(lines);  // frees the string too
    return written;
}

void CHtmlCtrl::SetHtml(const std::wstring& html) {
    m_content = ParsePromotionHtml(html);
    if (m_usesEngine) {
        (void)WriteDocument(html);
        return;
    }
    m_picture.reset();
    const std::wstring path = LocalPicturePath(m_content.picture);
    if (!path.empty()) {
        auto image = std::make_unique<Gdiplus::Image>(path.c_str());
        if (image->GetLastStatus() == Gdiplus::Ok && image->GetWidth() > 0) m_picture = std::move(image);
    }
    if (m_window) InvalidateRect(m_window, nullptr, FALSE);
}

bool CHtmlCtrl::OnNavigate(const std::wstring& address) {
    const AppLink link = LookUpAppLink(address, m_commands);
    if (!link.isApp) return true;
    if (link.command && m_window) PostMessageW(GetParent(m_window), WM_COMMAND, link.command, 0);
    return false;
}

LRESULT CHtmlCtrl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintBuffered(m_window, message == WM_PRINTCLIENT ? reinterpret_cast<HDC>(wParam) : nullptr,
                      [this](Gdiplus::Graphics& g, const RECT& client) {
                          const Gdiplus::RectF area(0, 0, static_cast<float>(client.right),
                                                    static_cast<float>(client.bottom));
                          paint::FillRect(g, 0xFFFFFFFF, area);
                          if (m_picture)
                              paint::DrawPicture(g, m_picture.get(),
                                                 Gdiplus::RectF(0, 0, static_cast<float>(m_picture->GetWidth()),
                                                                static_cast<float>(m_picture->GetHeight())));
                      });
        return 0;
    case WM_SETCURSOR:
        if (!m_content.link.empty()) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_LBUTTONUP:
        // A click on the picture does what its link would; a link that is
        // not a command opens only as a web address.
        if (!m_content.link.empty() && OnNavigate(m_content.link))
            (void)OpenWebAddress(GetParent(m_window), m_content.link);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
        return 0;  // no context menu
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}
