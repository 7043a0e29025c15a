#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/FreeSpaceWipe.h"
#include "engine/ShredOutcome.h"
#include "ui/RunningProgramsPlan.h"

// What the main window offers its pages: the engine, the preferences and a
// few window services. The order of the operations is fixed (pages and
// tests name them by slot); slots 10 and 11 are unused.
class ICommonInterface {
public:
    virtual void EnableUI(bool enable) = 0;                                 // 0
    virtual void AddShredPath(const std::wstring& path) = 0;                // 1
    virtual bool StartShred(HWND receiver, int passes) = 0;                 // 2
    virtual bool StartScan(HWND receiver) = 0;                              // 3
    virtual bool StartClean(HWND receiver, int passes) = 0;                 // 4
    virtual bool SetChecked(void* node, bool checked) = 0;                  // 5
    virtual bool SetCheckedOnly(void* node, bool checked) = 0;              // 6
    virtual int GetNumber(int id) = 0;                                      // 7
    virtual void SetNumber(int id, int value) = 0;                          // 8
    virtual std::wstring GetText(int id) = 0;                               // 9
    virtual void Unused10() {}                                              // 10
    virtual void Unused11() {}                                              // 11
    virtual bool Save(bool withStates) = 0;                                 // 12
    virtual void Cancel() = 0;                                              // 13
    virtual void SetScanOnly(bool scanOnly) = 0;                            // 14
    virtual int DescribeNode(const void* node, wchar_t* buffer, size_t size) = 0;  // 15
    virtual bool ConfirmShred(const std::wstring& path, bool* asked) = 0;   // 16
    virtual uint32_t FoundCount() = 0;                                      // 17
    virtual uint32_t WhitelistedFoundCount() = 0;                           // 18
    virtual uint32_t CleanedCount() = 0;                                    // 19
    virtual uint32_t FailedCount() = 0;                                     // 20
    virtual void Reload(bool resetPreferences) = 0;                         // 21
    virtual int CheckForUpdates(int flag) = 0;                              // 22
    virtual void ShowAboutPage() = 0;                                       // 23
    virtual void ForgetPage() = 0;                                          // 24
    virtual void ReturnToPage() = 0;                                        // 25
    virtual void PromptRestart(bool runAgain) = 0;                          // 26
    virtual void OpenHelp() = 0;                                            // 27
    virtual int32_t DefinitionsVersion() = 0;                               // 28
    virtual std::wstring DefinitionsDate() = 0;                             // 29
    virtual void GetFrameSize(int* width, int* height, float scale) = 0;    // 30
    virtual void DrawFrame(bool erasing, Gdiplus::Graphics& g, int x, int y, float scale) = 0;  // 31
    virtual int32_t CategoryCount(const void* category) = 0;                // 32
    virtual std::vector<ShredOutcome> ShredOutcomes() = 0;                  // 33
    virtual bool StartWipeFreeSpace(HWND receiver, const std::wstring& path, int passes) = 0;  // 34
    virtual WipeResult LastWipeResult() = 0;                                // 35
    virtual void Unused36() {}                                              // 36
    // Applications of the last scan that the next clean would touch and one
    // of whose programs runs now.
    virtual std::vector<RunningApplication> RunningApplications() = 0;      // 37
    // Asks the user what to do about one of them before a clean.
    virtual RunningChoice AskAboutRunningProgram(const RunningApplication& application) = 0;  // 38
    // Asks the programs with these executable names to close, politely, and
    // returns at once: true when none of them runs any more.
    virtual bool CloseRunningPrograms(const std::vector<std::wstring>& processes) = 0;  // 39
    // What the last clean did with each file it removed, and what it could
    // not guarantee.
    virtual std::vector<ShredOutcome> CleanOutcomes() = 0;                  // 40

protected:
    ~ICommonInterface() = default;
};
