#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <string>

#include "base/UniqueResource.h"

namespace skintest {

// GDI+ for the life of the object, as the program runs it.
class GdiplusSession {
public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        m_ok = Gdiplus::GdiplusStartup(&m_token, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusSession() {
        if (m_ok) Gdiplus::GdiplusShutdown(m_token);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool ok() const { return m_ok; }

private:
    ULONG_PTR m_token = 0;
    bool m_ok = false;
};

// The resource module of the default skin, built beside the test programs.
inline UniqueModule LoadSkinResources() {
    return UniqueModule(LoadLibraryW(L"resources.dll"));
}

}  // namespace skintest
