#include "Progress.h"

#include <algorithm>

#include "Output.h"

std::wstring ProgressText(ProgressJob job, int percent, uint64_t done, uint64_t total) {
    const std::wstring percentText = std::to_wstring(std::clamp(percent, 0, 100)) + L"%, ";
    switch (job) {
    case ProgressJob::Scan:
        return L"scanning: " + percentText + Count(done, L"trace", L"traces") + L" found";
    case ProgressJob::Clean:
        return L"cleaning: " + percentText + std::to_wstring(std::min(done, total)) + L" of " +
               Count(total, L"trace", L"traces") + L" done";
    case ProgressJob::Shred:
        return L"shredding: " + std::to_wstring(std::min(done, total)) + L" of " + Count(total, L"path", L"paths") +
               L" done";
    case ProgressJob::Wipe:
        return L"wiping free space: " + std::to_wstring(std::clamp(percent, 0, 100)) + L"%";
    }
    return std::wstring();
}

CProgressMeter::CProgressMeter(bool enabled, Write write, Clock clock)
    : m_enabled(enabled), m_write(std::move(write)), m_clock(std::move(clock)) {}

CProgressMeter CProgressMeter::ForStandardError() {
    DWORD mode = 0;
    const bool console = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
    return CProgressMeter(console, &Err, &GetTickCount);
}

void CProgressMeter::Start(ProgressJob job, uint64_t total) {
    m_running = m_enabled;
    if (!m_running) return;
    m_job = job;
    m_total = total;
    m_done = 0;
    m_percent = 0;
    m_start = m_clock();
    m_shownLength = 0;
}

void CProgressMeter::Update(int percent, uint64_t done) {
    if (!m_running) return;
    m_percent = percent;
    m_done = done;
    Tick();
}

void CProgressMeter::Tick() {
    if (!m_running) return;
    const DWORD now = m_clock();
    if (now - m_start < kDelayMs) return;
    if (m_shownLength && now - m_lastShown < kIntervalMs) return;
    m_lastShown = now;
    Show();
}

void CProgressMeter::Show() {
    std::wstring text = ProgressText(m_job, m_percent, m_done, m_total);
    const size_t length = text.size();
    // Blanks over the rest of a longer line shown before.
    if (length < m_shownLength) text.append(m_shownLength - length, L' ');
    m_write(L"\r" + text);
    m_shownLength = std::max<size_t>(length, 1);
}

void CProgressMeter::Finish() {
    if (m_running && m_shownLength) m_write(L"\r" + std::wstring(m_shownLength, L' ') + L"\r");
    m_running = false;
    m_shownLength = 0;
}
