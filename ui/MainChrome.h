#pragma once
#include <windows.h>

#include <vector>

// Where the main window's painted chrome goes, and what a point of it means
// to the system (WM_NCHITTEST), as plain functions of the client size.

struct MainChromeInput {
    int width = 0, height = 0;  // client size
    double u = 1;               // the system's dialog base unit / 8: 1 at 96 dpi
    UINT dpi = 96;
    SIZE closeBox{}, maxBox{}, minBox{};  // picture sizes (at 96 dpi)
    SIZE help{};                          // measured help caption
    int entries = 5;
};

struct MainChromeLayout {
    RECT titleBand{};
    RECT navBar{};
    std::vector<RECT> entries;
    RECT pageArea{};  // header and page together
    RECT header{};
    RECT page{};      // where the page window goes
    RECT closeBox{}, maxBox{}, minBox{};
    RECT help{};
};

MainChromeLayout LayoutMainChrome(const MainChromeInput& in);

// The hit-test answer (HT... value) for a client point.
LRESULT MainHitTest(const MainChromeLayout& layout, const MainChromeInput& in, POINT point, bool maximised,
                    bool closeAllowed);
