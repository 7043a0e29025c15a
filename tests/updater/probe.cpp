// A harmless program for the updater's run tests: when started, it appends
// its own path to the file named by TAVREL_PROBE_LOG and ends.
#include <windows.h>

#include <string>

int main() {
    wchar_t log[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"TAVREL_PROBE_LOG", log, MAX_PATH) == 0) return 1;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    char line[MAX_PATH * 3] = {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, self, -1, line, sizeof(line) - 2, nullptr, nullptr);
    if (length <= 0) return 1;
    std::string text(line);
    text += "\n";
    HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}
