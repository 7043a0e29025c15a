// Entry point of tavrel.exe.
#include <windows.h>

#include "updater/MarlodinUpdateApp.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    try {
        CMarlodinUpdateApp app;
        return app.Run(commandLine ? commandLine : L"");
    } catch (...) {
        // No exception leaves the program; a failure to allocate is the only
        // one expected here.
        return -1;
    }
}
