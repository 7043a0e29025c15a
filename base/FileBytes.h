#pragma once
#include <windows.h>

#include <string>

#include "base/UniqueResource.h"

// Whole-file reads and safe whole-file replacement for small data files
// (skin documents, preference files).

// Reads a file the caller opened for reading, from its start, into bytes.
// Fails for one larger than maxBytes, leaving bytes empty.
inline bool ReadWholeFile(HANDLE file, std::string& bytes, DWORD maxBytes) {
    bytes.clear();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart > static_cast<LONGLONG>(maxBytes)) return false;
    std::string data(static_cast<size_t>(size.QuadPart), '\0');
    DWORD done = 0;
    if (!data.empty() &&
        (!ReadFile(file, &data[0], static_cast<DWORD>(data.size()), &done, nullptr) || done != data.size()))
        return false;
    bytes.swap(data);
    return true;
}

// Reads the whole file into bytes. Fails for a missing or unreadable file and
// for one larger than maxBytes, leaving bytes empty.
inline bool ReadWholeFile(const std::wstring& path, std::string& bytes, DWORD maxBytes = 16u << 20) {
    bytes.clear();
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && ReadWholeFile(file.get(), bytes, maxBytes);
}

// Writes bytes to a file beside path and then moves it over path, so that a
// failed write never leaves a truncated or half-written file behind: either
// the old file stays as it was or the new one is complete.
inline bool ReplaceFileWith(const std::wstring& path, const std::string& bytes) {
    const std::wstring temp = path + L".new";
    {
        UniqueFile file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        DWORD done = 0;
        const bool written =
            WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
            done == bytes.size() && FlushFileBuffers(file.get());
        if (!written) {
            file.reset();
            DeleteFileW(temp.c_str());
            return false;
        }
    }
    if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

// Full path of a module's file (nullptr: the running executable), without a
// fixed length limit; empty on failure.
inline std::wstring ModuleFilePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0) return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768) return std::wstring();
        path.resize(path.size() * 2);
    }
}

// Folder of a module's file, ending in a backslash; empty on failure.
inline std::wstring ModuleFolder(HMODULE module) {
    std::wstring path = ModuleFilePath(module);
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) return std::wstring();
    path.resize(slash + 1);
    return path;
}
