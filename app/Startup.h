#pragma once
#include <windows.h>

#include <string>

// Start-up of velsprit: resource module, skin, background brush, the
// administrator check and the one-shot commands.

enum class OneShotCommand { None, AddTask, DeleteTask, LaunchOnLogon, Report, Install, Uninstall };

// The first one-shot switch of the fixed order that the command line holds
// anywhere (plain, case-sensitive substring search).
OneShotCommand FindOneShotCommand(const std::wstring& commandLine);

// Whether GetVersionExW's answer names an NT system on which the rights are
// checked: NT 3.51, 4.0, 5.0, 5.1 or any 6.x. Anything else skips the check.
bool CountsAsNtSystem(DWORD platformId, DWORD major, DWORD minor);

// Whether the token's groups hold the built-in administrators group
// (S-1-5-32-544) as a group that counts for access; false when the token
// cannot be read.
bool TokenIsAdministrator(HANDLE token);
// The full check for this process: true on systems where it is skipped.
bool IsUserAdministrator();

// The path cut before its last backslash (the path itself when it has none).
std::wstring FolderOfPath(const std::wstring& path);

// The process-wide resource module (resources.dll) that every string-table
// and dialog lookup goes to; null before start-up has loaded it.
HMODULE ResourceInstance();
// The shared background brush of the skin colour client/bg; null before
// start-up has made it.
HBRUSH BackgroundBrush();

class CMainDlg;
// The message loop of the user-interface thread: the main window's filter
// first; returns the quit message's code.
int RunMessageLoop(CMainDlg& main);

// Runs the program with the argument text (without the program's name) and
// returns the exit code.
int RunVelsprit(const std::wstring& commandLine);
