// The same scan through the console front-end's machinery (CEngineSession,
// as vstrace) and through the real main window (CMainDlg): the time until
// the window's results state against the time until the engine's last
// message, and the longest the window's thread went without looking at its
// queue (what a user would feel as a frozen window).
//
//   window_bench.exe DEFINITIONS.db
#include <windows.h>

#include <cstdio>
#include <memory>

#include "EngineSession.h"
#include "engine/TraceEngine.h"
#include "skin/DialogIds.h"
#include "ui/DlgScan.h"
#include "ui/MainDlg.h"
#include "ui/SkinSession.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / frequency.QuadPart;
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

double ConsoleScan(const std::wstring& db, uint32_t* found) {
    CTraceEngine engine(L"WindowBench", L"Console");
    engine.SetDatabasePath(db);
    CEngineSession session(engine);
    if (!session.Load()) return -1;
    const LARGE_INTEGER start = Now();
    if (!session.Scan()) return -1;
    *found = engine.GetTracesFound();
    return Seconds(start, Now());
}

double WindowScan(HMODULE resources, const std::wstring& db, uint32_t* found, double* longestStall) {
    MainWindowSeams seams;
    seams.askRestart = [](HWND) { return false; };
    CMainDlg main(resources, seams);
    main.Engine().SetDatabasePath(db);
    if (!main.Create()) return -1;
    ShowWindow(main.Window(), SW_SHOW);
    auto pumpUntil = [&](auto done, double* stall) {
        LARGE_INTEGER last = Now();
        MSG m;
        while (!done()) {
            MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == WM_QUIT) continue;
                if (!main.PreTranslate(m)) {
                    TranslateMessage(&m);
                    DispatchMessageW(&m);
                }
                const LARGE_INTEGER now = Now();
                if (stall && Seconds(last, now) > *stall) *stall = Seconds(last, now);
                last = now;
            }
            const LARGE_INTEGER now = Now();
            if (stall && Seconds(last, now) > *stall) *stall = Seconds(last, now);
            last = now;
        }
    };
    pumpUntil([&] { return main.IsUIEnabled(); }, nullptr);
    CDlgScan& scan = main.ScanPage();
    const LARGE_INTEGER start = Now();
    PostMessageW(GetDlgItem(scan.Window(), IDC_SCAN_START), BM_CLICK, 0, 0);
    *longestStall = 0;
    pumpUntil([&] { return scan.State() == ScanState::Results; }, longestStall);
    const double seconds = Seconds(start, Now());
    *found = main.FoundCount();
    pumpUntil([&] { return !main.Engine().IsWorkerRunning(); }, nullptr);
    DestroyWindow(main.Window());
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}
    return seconds;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_bench DEFINITIONS.db\n");
        return 2;
    }
    CSkinSession skin;
    LoadLibraryW(L"RICHED20.DLL");
    if (!skin.ok()) {
        std::fprintf(stderr, "the skin (resources.dll, ui.xml) is not beside the program\n");
        return 1;
    }
    uint32_t consoleFound = 0, windowFound = 0;
    double stall = 0;
    const double console = ConsoleScan(argv[1], &consoleFound);
    const double window = WindowScan(GetModuleHandleW(L"resources.dll"), argv[1], &windowFound, &stall);
    std::printf("| front-end | traces found | scan to its end (s) |\n|---|---|---|\n");
    std::printf("| console (engine session) | %u | %.2f |\n", consoleFound, console);
    std::printf("| main window (results state) | %u | %.2f |\n", windowFound, window);
    std::printf("window / console: %.2f; longest time the window's queue waited: %.0f ms\n", window / console,
                stall * 1000);
    return console < 0 || window < 0 || consoleFound != windowFound ? 1 : 0;
}
