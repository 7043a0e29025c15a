#include "engine/RunningPrograms.h"

#include <tlhelp32.h>

#include <algorithm>
#include <unordered_map>

#include "base/PathText.h"
#include "base/UniqueResource.h"

namespace {

std::wstring Trimmed(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return {};
    const size_t last = text.find_last_not_of(L" \t");
    return text.substr(first, last - first + 1);
}

DWORD SessionOf(DWORD processId) {
    DWORD session = 0;
    return ProcessIdToSessionId(processId, &session) ? session : static_cast<DWORD>(-1);
}

// Process id -> lower-case executable name, for this session's processes.
std::unordered_map<DWORD, std::wstring> SessionProcesses() {
    std::unordered_map<DWORD, std::wstring> processes;
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return processes;
    const DWORD session = SessionOf(GetCurrentProcessId());
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId() || SessionOf(entry.th32ProcessID) != session) continue;
        processes[entry.th32ProcessID] = ToLowerText(entry.szExeFile);
    }
    return processes;
}

struct CloseRequest {
    const std::unordered_map<DWORD, std::wstring>* processes;
    const std::vector<std::wstring>* names;
};

BOOL CALLBACK PostCloseToWindow(HWND window, LPARAM parameter) {
    const auto& request = *reinterpret_cast<const CloseRequest*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const auto process = request.processes->find(processId);
    if (process == request.processes->end() || !IsWindowVisible(window)) return TRUE;
    if (std::find(request.names->begin(), request.names->end(), process->second) != request.names->end())
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

std::vector<std::wstring> SplitProcessNames(const std::wstring& list) {
    std::vector<std::wstring> names;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(L';', start);
        if (end == std::wstring::npos) end = list.size();
        std::wstring name = ToLowerText(Trimmed(list.substr(start, end - start)));
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        start = end + 1;
    }
    return names;
}

std::unordered_set<std::wstring> RunningProcessNames() {
    std::unordered_set<std::wstring> names;
    for (const auto& process : SessionProcesses()) names.insert(process.second);
    return names;
}

std::vector<std::wstring> RunningOf(const std::vector<std::wstring>& wanted,
                                    const std::unordered_set<std::wstring>& running) {
    std::vector<std::wstring> found;
    for (const auto& name : wanted)
        if (running.count(name)) found.push_back(name);
    return found;
}

bool ClosePrograms(const std::vector<std::wstring>& names, DWORD waitMs) {
    const auto processes = SessionProcesses();
    CloseRequest request{&processes, &names};
    EnumWindows(&PostCloseToWindow, reinterpret_cast<LPARAM>(&request));
    const DWORD start = GetTickCount();
    for (;;) {
        if (RunningOf(names, RunningProcessNames()).empty()) return true;
        if (GetTickCount() - start >= waitMs) return false;
        Sleep(100);
    }
}
