#include "engine/RestartReport.h"

#include <windows.h>

#include <algorithm>

#include "base/FileBytes.h"
#include "base/PathText.h"
#include "engine/ExactPath.h"

namespace {

constexpr DWORD kMaxListBytes = 4u << 20;

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
    return bytes;
}

std::wstring Wide(const std::string& bytes) {
    if (bytes.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], size);
    return text;
}

bool Exists(const std::wstring& path) {
    return !path.empty() && GetFileAttributesW(ExactPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::vector<RestartEntry> ReadRestartList(const std::wstring& file) {
    std::vector<RestartEntry> entries;
    std::string bytes;
    if (!ReadWholeFile(file, bytes, kMaxListBytes)) return entries;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        const size_t tab = line.find('\t');
        if (tab != std::string::npos && tab > 0) entries.push_back({Wide(line.substr(0, tab)), Wide(line.substr(tab + 1))});
        start = end + 1;
    }
    return entries;
}

bool WriteRestartList(const std::wstring& file, const std::vector<RestartEntry>& entries) {
    if (entries.empty()) return DeleteFileW(file.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    std::string bytes;
    for (const RestartEntry& entry : entries) bytes += Utf8(entry.path) + "\t" + Utf8(entry.target) + "\n";
    return ReplaceFileWith(file, bytes);
}

std::vector<RestartOutcome> JudgeRestartList(const std::vector<RestartEntry>& entries,
                                             const std::vector<std::wstring>& pendingSources,
                                             std::vector<RestartEntry>& waiting) {
    std::vector<std::wstring> pending;
    for (const auto& source : pendingSources) pending.push_back(ToLowerText(source));
    std::vector<RestartOutcome> outcomes;
    for (const RestartEntry& entry : entries) {
        if (std::find(pending.begin(), pending.end(), ToLowerText(entry.path)) != pending.end()) {
            waiting.push_back(entry);
            continue;
        }
        RestartOutcome outcome{entry.path, false, {}};
        if (Exists(entry.path))
            outcome.reason = L"still there after the restart: it was in use, or the restart could not remove it";
        else if (Exists(entry.target))
            outcome.reason = L"moved aside at the restart but not shredded yet: it goes at the next start";
        else
            outcome.removed = true;
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}
