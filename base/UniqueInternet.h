#pragma once
#include <windows.h>
#include <wininet.h>

#include "base/UniqueResource.h"

// Owner of a WinINet handle (session, connection or request).
struct InternetHandleTraits {
    using Type = HINTERNET;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { InternetCloseHandle(h); }
};

using UniqueInternet = UniqueResource<InternetHandleTraits>;
