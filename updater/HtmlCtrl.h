#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>
#include <vector>

// The promotion view: an embedded web browser where the system has an HTML
// engine, else a GDI+ picture of the promotion that acts on a click as its
// link would. Both start empty ("about:blank").

struct HtmlCommand {
    const wchar_t* name;  // the part after "app:", compared ignoring case
    int command;          // WM_COMMAND id posted to the parent
};

// An address beginning with "app:" (any case) is never navigated to: its
// name is looked up in the table. isApp tells whether the address was one;
// command is the matching id, or 0.
struct AppLink {
    bool isApp = false;
    int command = 0;
};
AppLink LookUpAppLink(const std::wstring& address, const std::vector<HtmlCommand>& table);

// The promotion page: the picture as a link, no margins, no scroll bars.
// Texts are escaped for attributes.
std::wstring BuildPromotionHtml(const std::wstring& picture, const std::wstring& link);

// The first picture and the first link of a page (attribute values with
// entities decoded); empty when absent. Used to draw the page without an
// HTML engine.
struct PromotionContent {
    std::wstring picture;
    std::wstring link;
};
PromotionContent ParsePromotionHtml(const std::wstring& html);

// A picture address as a local file path: a plain path, or a file: URL;
// empty for anything else (a picture on a server is not drawn without an
// engine).
std::wstring LocalPicturePath(const std::wstring& address);

class CHtmlCtrl {
public:
    explicit CHtmlCtrl(std::vector<HtmlCommand> commands) : m_commands(std::move(commands)) {}
    ~CHtmlCtrl();
    CHtmlCtrl(const CHtmlCtrl&) = delete;
    CHtmlCtrl& operator=(const CHtmlCtrl&) = delete;

    // Whether an HTML engine can make a document, asked once per process.
    // Without one, creating the document fails at once; the answer is
    // cached.
    static bool EngineAvailable();

    // Creates the view as a child of parent over rect (client pixels).
    bool Create(HWND parent, const RECT& rect, int id);
    HWND Window() const { return m_window; }
    bool UsesEngine() const { return m_usesEngine; }

    // Replaces the content with the HTML text.
    void SetHtml(const std::wstring& html);
    const PromotionContent& Content() const { return m_content; }

    // A navigation request: false when it is cancelled (app: addresses,
    // after posting their command).
    bool OnNavigate(const std::wstring& address);

    // Window plumbing of the picture view (ui/WindowClass.h).
    void AttachWindow(HWND window) { m_window = window; }
    void OnWindowGone() { m_window = nullptr; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    class BrowserEvents;
    bool CreateBrowser(HWND parent, const RECT& rect, int id);
    void ListenToBrowser();
    bool WriteDocument(const std::wstring& html);

    std::vector<HtmlCommand> m_commands;
    HWND m_window = nullptr;
    bool m_usesEngine = false;
    PromotionContent m_content;
    std::unique_ptr<Gdiplus::Image> m_picture;
    // The browser's navigation events (engine only): where they come from,
    // the registration and the receiver.
    IUnknown* m_eventSource = nullptr;
    DWORD m_eventCookie = 0;
    BrowserEvents* m_events = nullptr;
};
