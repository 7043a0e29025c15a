#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

enum class ProgressJob { Scan, Clean, Shred, Wipe };

// The progress line of a job: "scanning: 42%, 17 traces found",
// "cleaning: 42%, 12 of 30 traces done", "shredding: 3 of 10 paths done",
// "wiping free space: 42%".
// `done` counts what is found (scan) or finished (clean, shred), `total`
// what the job has to do (unused by the scan).
std::wstring ProgressText(ProgressJob job, int percent, uint64_t done, uint64_t total);

// Shows a job's progress on one console line that it rewrites in place, once
// the job has run for kDelayMs and then at most every kIntervalMs, and
// erases the line when the job ends. Off when standard error is no console
// (a file or pipe gets no progress lines).
class CProgressMeter {
public:
    static constexpr DWORD kDelayMs = 1000;
    static constexpr DWORD kIntervalMs = 200;

    using Write = std::function<void(const std::wstring&)>;
    using Clock = std::function<DWORD()>;
    CProgressMeter(bool enabled, Write write, Clock clock);
    // On when standard error is a console; writes there.
    static CProgressMeter ForStandardError();

    void Start(ProgressJob job, uint64_t total);
    void Update(int percent, uint64_t done);
    // Shows the line when it is due; called while waiting for messages, so
    // the line appears after the delay even when no progress arrives.
    void Tick();
    void Finish();

private:
    void Show();

    bool m_enabled;
    Write m_write;
    Clock m_clock;
    bool m_running = false;
    ProgressJob m_job = ProgressJob::Scan;
    uint64_t m_total = 0;
    uint64_t m_done = 0;
    int m_percent = 0;
    DWORD m_start = 0;
    DWORD m_lastShown = 0;
    size_t m_shownLength = 0;  // 0 while nothing is on the line
};
