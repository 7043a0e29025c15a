#pragma once
#include <windows.h>

#include <string>

// Opens a web address with the shell's "OPEN" verb; anything that is not an
// http or https address (a local program, a document, a command) is not
// opened. An automated run sets TAVREL_OPEN_LOG to a file: nothing is
// opened, the address is appended to the file as one UTF-8 line. True when
// the address was opened or logged.
bool OpenWebAddress(HWND owner, const std::wstring& address);
