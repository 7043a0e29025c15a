#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ui/ChildPage.h"
#include "ui/GlassButton.h"
#include "ui/RunningProgramsPlan.h"
#include "ui/ScanPageLogic.h"
#include "ui/ScanTree.h"

struct TraceNodeBatch;

// The scan page: scans, shows what was found in the results tree, lets the
// user untick what to keep, cleans and shows the outcome. It reaches the
// engine only through ICommonInterface; the engine's workers report to it
// by message. Its six states live in a CScanStateMachine; SetState carries
// out the entry actions of an accepted change.
class CDlgScan : public CChildPage {
public:
    static constexpr UINT_PTR kTickTimer = 101;
    static constexpr UINT_PTR kAutoCleanTimer = 201;
    static constexpr UINT_PTR kCloseWaitTimer = 301;
    static constexpr UINT_PTR kMarkTimer = 302;

    explicit CDlgScan(ICommonInterface& common);
    ~CDlgScan() override;

    // Requests a state change; false when it is not allowed.
    bool SetState(ScanState state);
    ScanState State() const { return m_machine.State(); }

    CScanTree& Tree() { return m_tree; }
    int SelectedCount() const { return m_selectedCount; }
    const std::wstring& StatusLine() const { return m_status; }
    // The last summary put into the box (RTF) and the box's plain text.
    const std::string& LastSummary() const { return m_lastSummary; }
    std::wstring SummaryText() const;
    size_t PictureQueueLength() const { return m_pictures.size(); }

    // An unattended run (the scheduled scan with its automatic clean): no
    // question is asked, and the clean leaves out the traces of programs
    // that run. Ends with that clean, or with the scan when no clean follows.
    void SetUnattended(bool unattended) { m_unattended = unattended; }
    bool IsUnattended() const { return m_unattended; }
    // How long the clean waits for programs asked to close (10 s).
    void SetCloseWait(DWORD ms) { m_closeWaitMs = ms; }
    // The answers about running programs of the clean under way or last done.
    const CRunningProgramsPlan& RunningPrograms() const { return m_running; }

protected:
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void EnterIdle();
    void ShowIdleControls();
    void EnterScanning();
    void EnterResults();
    void EnterCleaning();
    void EnterCleaned();
    void EnterBusy();

    void OnAddNodes(WPARAM imagesOffered, TraceNodeBatch& batch);
    void OnScanDone(bool cancelled);
    void OnCleanDone();
    void OnTreeChecked(TreeNode* node, bool checked);
    void OnTick();
    void OnCleanButton();
    bool AskAboutRunningPrograms();
    void OnCloseWaitTick();
    void StartClean();
    bool LeaveOutRunningPrograms();
    void MarkRunningApplications(const std::vector<RunningApplication>& running);
    std::string CleanNotesRtf();
    void OnCancel();
    void OnBack();
    void QueuePicture(const std::wstring& path);
    void NextPreview();
    void ReleasePreview();

    void Layout();
    void Paint(Gdiplus::Graphics& g, const RECT& client);
    RECT StatusRect();
    int Px(int pixels) const { return static_cast<int>(pixels * Unit() + 0.5); }
    void PutSummary(const std::string& rtf);
    void SetStatusCounts(int found);
    std::vector<CategoryFigure> CategoryFigures(bool cleanedCounts);
    std::wstring Text(UINT id) const;

    CScanStateMachine m_machine;
    CScanTree m_tree;
    CGlassButton m_scanButton, m_cancelButton, m_cleanButton, m_backCleaned, m_back;
    std::wstring m_status;
    int m_selectedCount = 0;
    TreeNode* m_last[5] = {};  // last node of levels 1 to 4
    std::deque<std::wstring> m_pictures;
    std::unique_ptr<Gdiplus::Bitmap> m_preview;
    std::unique_ptr<Gdiplus::Image> m_intro;
    std::string m_lastSummary;
    unsigned m_summaryTicks = 0;
    unsigned m_previewTicks = 0;
    bool m_cleanConfirmed = false;
    bool m_unattended = false;
    CRunningProgramsPlan m_running;
    DWORD m_closeWaitStart = 0;
    DWORD m_closeWaitMs = 10000;
};
