#pragma once
#include <windows.h>

#include <string>

// The system's high-contrast mode and the system colour that stands in for
// each skin colour while it is on. Painted controls read every colour
// through the skin (CSkin::GetColor), which asks this module first.

// Whether high contrast is on. The answer is kept until RefreshHighContrast
// (top-level windows call it on WM_SETTINGCHANGE and WM_SYSCOLORCHANGE).
bool HighContrastOn();
void RefreshHighContrast();

// Tests force the mode (1 on, 0 off) or follow the system again (-1).
void ForceHighContrast(int mode);

// The system colour (COLOR_...) that replaces the skin colour key in high
// contrast: backgrounds take the window or button face, text its text
// colour, the selected and focused looks the highlight, disabled text the
// grey text and links the hot-track colour. Keys it does not know: "text"
// in the key gives the window text, anything else the window colour.
int HighContrastColorIndex(const std::wstring& key);
