#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <map>
#include <memory>
#include <string>

#include "updater/CaptionFrame.h"
#include "updater/GdiPlusLogo.h"
#include "updater/MarlodinWrapper.h"

// The shared object of one updater run: the library binding and the look of
// the update window (its drawn frame, owner-drawn pictures and background
// brush), created by the start-up and handed to the window.
class CMarlodinUpdateParam {
public:
    static constexpr Gdiplus::ARGB kBackground = CCaptionFrame::kBackground;

    CMarlodinUpdateParam();
    ~CMarlodinUpdateParam();
    CMarlodinUpdateParam(const CMarlodinUpdateParam&) = delete;
    CMarlodinUpdateParam& operator=(const CMarlodinUpdateParam&) = delete;

    CMarlodinWrapper& Library() { return m_library; }
    // Loads the library from the folder and creates its instance; false when
    // it is missing, lacks USCreate or USCreate fails.
    bool BindLibrary(const std::wstring& folder);

    HBRUSH BackgroundBrush() const { return static_cast<HBRUSH>(m_brush.get()); }
    // The update window's frame: pictures from ./images, relative to the
    // current folder (the program's folder), 7-pixel frame below the band.
    CCaptionFrame& Frame() { return m_frame; }

    // Owner-drawn statics: a picture control per id.
    void AddLogo(HWND dialog, int id, const std::wstring& path);
    // Draws the control of a WM_DRAWITEM when it has a drawer; false otherwise.
    bool DrawItem(const DRAWITEMSTRUCT& item);

private:
    CMarlodinWrapper m_library;
    std::map<int, std::unique_ptr<CGdiPlusLogo>> m_logos;
    UniqueGdiObject m_brush;
    CCaptionFrame m_frame;
};
