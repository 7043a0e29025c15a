#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <string>

#include "base/GdiplusSession.h"
#include "base/UniqueResource.h"

namespace skintest {

using ::GdiplusSession;

// The resource module of the default skin, built beside the test programs.
inline UniqueModule LoadSkinResources() {
    return UniqueModule(LoadLibraryW(L"resources.dll"));
}

}  // namespace skintest
