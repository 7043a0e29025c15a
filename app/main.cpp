// Entry point of velsprit.exe.
#include <windows.h>

#include "app/Startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    try {
        return RunVelsprit(commandLine ? commandLine : L"");
    } catch (...) {
        // No exception leaves the program; a failure to allocate is the only
        // one expected here.
        return -1;
    }
}
