#pragma once
#include <windows.h>

#include <string>

#include "ui/GlassButton.h"
#include "ui/QVDialogBase.h"
#include "ui/RunningProgramsPlan.h"

// The typed confirmation before a risky operation: OK is enabled only
// while the edit box holds exactly the confirmation word (text 139).
class CDlgConfirm : public CQVDialogBase {
public:
    CDlgConfirm();
    // The message by string-table number, loaded expanded; 0 for none.
    void SetMessageId(UINT id) { m_messageId = id; }

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    UINT m_messageId = 0;
    std::wstring m_word;
    CGlassButton m_ok, m_cancel;
};

// Whether the typed text confirms (exact, case-sensitive).
inline bool ConfirmationMatches(const std::wstring& typed, const std::wstring& word) { return typed == word; }

// The restart question after a clean that left work for the restart:
// OK (1) restarts now, Cancel (2) later.
class CDlgRestart : public CQVDialogBase {
public:
    CDlgRestart();
    // Shows it modally; in an automated run (VELSPRIT_MESSAGE_LOG set) it is
    // logged like a message box and answered with Cancel.
    INT_PTR Ask(HWND owner, HINSTANCE resources);

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CGlassButton m_ok, m_cancel;
};

// The question before a clean about a program that runs: close it and go
// on, skip its traces this time, or clean anyway; the close box or Escape
// calls the clean off.
class CDlgRunningProgram : public CQVDialogBase {
public:
    explicit CDlgRunningProgram(std::wstring text);
    // Shows it modally; in an automated run (VELSPRIT_MESSAGE_LOG set) it is
    // logged like a message box and answered "skip", which changes nothing.
    // A dialog that cannot be shown calls the clean off.
    RunningChoice Ask(HWND owner, HINSTANCE resources);

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::wstring m_text;
    CGlassButton m_close, m_skip, m_anyway;
};

// The two message-box forms of the cleaner, captioned with text 128: one
// with a text, one with the expanded string-table text of an id.
int AppMessageBox(HWND owner, const std::wstring& text, UINT style);
int AppMessageBox(HWND owner, UINT textId, UINT style);
