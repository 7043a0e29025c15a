#pragma once
#include <windows.h>
#include <commctrl.h>

#include "base/FileBytes.h"
#include "base/GdiplusSession.h"
#include "base/UniqueResource.h"
#include "ui/Skin.h"

// For tools, benchmarks and tests that show the painted widgets: the common
// controls, GDI+ and the skin beside the program (resources.dll and ui.xml)
// loaded into TheSkin() for the object's life. The skin's fonts are deleted
// before GDI+ shuts down.
class CSkinSession {
public:
    CSkinSession() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        m_resources.reset(LoadLibraryW(L"resources.dll"));
        m_ok = m_gdiplus.ok() && m_resources &&
               TheSkin().Load(m_resources.get(), ModuleFolder(nullptr) + L"ui.xml");
    }
    ~CSkinSession() { TheSkin().Reset(); }
    CSkinSession(const CSkinSession&) = delete;
    CSkinSession& operator=(const CSkinSession&) = delete;

    bool ok() const { return m_ok; }

private:
    GdiplusSession m_gdiplus;
    UniqueModule m_resources;
    bool m_ok = false;
};
