#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The shredder's open-file dialog: several existing files, links not
// followed, starting on the desktop. Files with the system attribute are
// taken out of the dialog's view whenever it shows another folder. Returns
// the chosen paths (empty when cancelled).
std::vector<std::wstring> AskFilesToShred(HWND owner);
