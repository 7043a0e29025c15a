#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <map>
#include <memory>
#include <string>

#include <pugixml.hpp>

// The skin: named colours, fonts, integers and strings from "ui.xml", texts
// from the string table of the resource module, and pictures from the
// program's folder. Keys are slash-separated words ("client/bg"); leading and
// trailing slashes are ignored. Values found once are cached.
//
// Lookups never fail a caller: an unknown key gives opaque black, no font, 0
// or an empty text, and clears the optional found flag.
// Used from the user-interface thread only.
class CSkin {
public:
    CSkin() = default;
    ~CSkin();
    CSkin(const CSkin&) = delete;
    CSkin& operator=(const CSkin&) = delete;

    // Resets the skin, remembers the resource module and parses the document
    // at xmlPath. Returns false when the file is missing or malformed; the
    // skin then stays unloaded.
    [[nodiscard]] bool Load(HMODULE resources, const std::wstring& xmlPath);
    bool IsLoaded() const { return m_loaded; }
    HMODULE ResourceModule() const { return m_resources; }

    Gdiplus::ARGB GetColor(const std::wstring& key, bool* found = nullptr);
    // The font stays owned by the skin until Reset or destruction.
    Gdiplus::Font* GetFont(const std::wstring& key, bool* found = nullptr);
    long GetInteger(const std::wstring& key, bool* found = nullptr);
    // The integer in decimal, or an empty text when the key is unknown.
    std::wstring GetIntegerText(const std::wstring& key, bool* found = nullptr);
    std::wstring GetString(const std::wstring& key, bool* found = nullptr);

    // The string-table text of id from the resource module, with its macros
    // expanded; empty when the module or the id is missing. Not cached.
    std::wstring LoadResString(UINT id);
    // The raw string-table text of id, without expansion; empty when missing.
    std::wstring LoadPlainResString(UINT id) const;

    // Loads a picture given relative to the folder of the running executable
    // ("images/Logo.png"). The caller owns the result; nullptr on failure.
    static std::unique_ptr<Gdiplus::Image> LoadSkinImage(const std::wstring& relativePath);

    // Forgets the document and every cached value and deletes the cached
    // fonts. Call it before GDI+ is shut down.
    void Reset();

    // Converts an ARGB colour to a GDI COLORREF (alpha dropped).
    static COLORREF ToColorRef(Gdiplus::ARGB argb);

private:
    pugi::xml_node Select(const wchar_t* section, const std::wstring& key) const;
    bool LookupMacro(const std::wstring& name, std::wstring& value);
    std::wstring Expand(const std::wstring& text);
    // A string's value as GetString gives it, at the current nesting depth.
    bool LookupString(const std::wstring& trimmed, std::wstring& value);

    HMODULE m_resources = nullptr;
    bool m_loaded = false;
    pugi::xml_document m_document;
    std::map<std::wstring, Gdiplus::ARGB> m_colors;
    // Expanded strings by key and by the nesting depth they were expanded
    // at: how far a value's macros are expanded depends on the depth (the
    // nesting limit), so a value is only reused at its own depth, and a
    // lookup gives the same answer whichever lookups ran before it.
    std::map<std::pair<std::wstring, int>, std::wstring> m_strings;
    std::map<std::wstring, long> m_integers;
    std::map<std::wstring, std::unique_ptr<Gdiplus::Font>> m_fonts;
    int m_expansionDepth = 0;
};

// The one skin of the process, loaded by start-up and read by every window.
// It lives until the process ends; call TheSkin().Reset() before
// GdiplusShutdown so that its fonts are deleted while GDI+ still runs.
CSkin& TheSkin();

// The system's message font (the non-client metrics' lfMessageFont); Tahoma
// at 11 pixels when the system does not say.
LOGFONTW SystemMessageLogFont();

// Trims leading and trailing "/" characters from a skin key.
std::wstring TrimSkinKey(const std::wstring& key);

// Text of the first text or CDATA child of an element; empty when it has none.
const wchar_t* XmlNodeText(pugi::xml_node node);
