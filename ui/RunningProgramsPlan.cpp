#include "ui/RunningProgramsPlan.h"

#include <algorithm>

CRunningProgramsPlan::CRunningProgramsPlan(std::vector<RunningApplication> running) {
    for (RunningApplication& application : running) m_entries.push_back({std::move(application), Outcome::Unanswered});
}

const RunningApplication* CRunningProgramsPlan::Next() const {
    if (m_cancelled) return nullptr;
    for (const Entry& entry : m_entries)
        if (entry.outcome == Outcome::Unanswered) return &entry.application;
    return nullptr;
}

void CRunningProgramsPlan::Answer(RunningChoice choice) {
    if (m_cancelled) return;
    for (Entry& entry : m_entries) {
        if (entry.outcome != Outcome::Unanswered) continue;
        switch (choice) {
        case RunningChoice::CloseAndGoOn: entry.outcome = Outcome::Closing; break;
        case RunningChoice::Skip: entry.outcome = Outcome::Skipped; break;
        case RunningChoice::CleanAnyway: entry.outcome = Outcome::CleanedAnyway; break;
        case RunningChoice::Cancel: m_cancelled = true; break;
        }
        return;
    }
}

void CRunningProgramsPlan::SkipAll() {
    m_unattended = true;
    for (Entry& entry : m_entries)
        if (entry.outcome == Outcome::Unanswered) entry.outcome = Outcome::Skipped;
}

std::vector<std::wstring> CRunningProgramsPlan::ProcessesToClose() const {
    std::vector<std::wstring> names;
    for (const Entry& entry : m_entries) {
        if (entry.outcome != Outcome::Closing) continue;
        for (const std::wstring& process : entry.application.processes)
            if (std::find(names.begin(), names.end(), process) == names.end()) names.push_back(process);
    }
    return names;
}

bool CRunningProgramsPlan::Waiting() const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const Entry& entry) { return entry.outcome == Outcome::Closing; });
}

void CRunningProgramsPlan::Update(const std::vector<void*>& stillRunning, bool timeUp) {
    for (Entry& entry : m_entries) {
        if (entry.outcome != Outcome::Closing) continue;
        const bool running =
            std::find(stillRunning.begin(), stillRunning.end(), entry.application.node) != stillRunning.end();
        if (!running) entry.outcome = Outcome::Closed;
        else if (timeUp) entry.outcome = Outcome::NotClosed;
    }
}

std::vector<void*> CRunningProgramsPlan::LeftOut() const {
    std::vector<void*> nodes;
    for (const Entry& entry : m_entries)
        if (entry.outcome == Outcome::Skipped || entry.outcome == Outcome::NotClosed)
            nodes.push_back(entry.application.node);
    return nodes;
}

std::vector<std::wstring> CRunningProgramsPlan::Names(Outcome outcome) const {
    std::vector<std::wstring> names;
    for (const Entry& entry : m_entries)
        if (entry.outcome == outcome) names.push_back(entry.application.name);
    return names;
}

std::wstring JoinNames(const std::vector<std::wstring>& names) {
    std::wstring text;
    for (const std::wstring& name : names) text += (text.empty() ? L"" : L", ") + name;
    return text;
}
