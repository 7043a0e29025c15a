#pragma once
#include <windows.h>

#include <string>

// Shows a modal message box. An automated run must never block on one: when
// the environment variable VELSPRIT_MESSAGE_LOG names a file, the box is not
// shown; one UTF-8 line "<caption>|<style in hex>|<text>" is appended to that
// file instead (line breaks of the text written as \n) and the answer is
// IDOK, or IDYES for a box that offers Yes.
int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style);

// The line written for a message box in an automated run, without the line end.
std::wstring MessageBoxLogLine(const std::wstring& text, const std::wstring& caption, UINT style);
