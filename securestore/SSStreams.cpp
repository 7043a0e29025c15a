#include "SSStreams.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace SafeStore::IOInterface {
namespace {

constexpr size_t kMaxPath = 260;

// Resolves a seek inside [0, size] for the memory streams.
SSResult SeekInRange(uint64_t size, uint64_t& position, int64_t offset, int32_t origin,
                     uint64_t* newPosition) {
    uint64_t base;
    switch (origin) {
    case SeekBegin:
        if (offset < 0) return SS_E_RANGE;
        base = 0;
        break;
    case SeekCurrent:
        base = position;
        break;
    case SeekEnd:
        if (offset > 0) return SS_E_RANGE;
        base = size;
        break;
    default:
        return SS_E_ARG;
    }
    uint64_t target;
    if (offset < 0) {
        const uint64_t back = 0 - static_cast<uint64_t>(offset);
        if (back > base) return SS_E_RANGE;
        target = base - back;
    } else {
        target = base + static_cast<uint64_t>(offset);
        if (target < base || target > size) return SS_E_RANGE;
    }
    position = target;
    if (newPosition) *newPosition = target;
    return SS_OK;
}

SSResult FileSize(HANDLE file, uint64_t* size) {
    if (file == INVALID_HANDLE_VALUE) return SS_E_NOTOPEN;
    if (!size) return SS_E_ARG;
    LARGE_INTEGER value;
    if (!GetFileSizeEx(file, &value)) return SS_E_IO;
    *size = static_cast<uint64_t>(value.QuadPart);
    return SS_OK;
}

SSResult FileSeek(HANDLE file, int64_t offset, int32_t origin) {
    if (file == INVALID_HANDLE_VALUE) return SS_E_NOTOPEN;
    static const DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (origin < 0 || origin > 2) return SS_E_ARG;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return SetFilePointerEx(file, distance, nullptr, methods[origin]) ? SS_OK : SS_E_SIZE;
}

// Creates every missing folder of the parent path of `path`.
void CreateParentFolders(const std::wstring& path) {
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != L'\\' && path[i] != L'/') continue;
        if (i == 0 || path[i - 1] == L':' || path[i - 1] == L'\\') continue;  // root, UNC prefix
        CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    }
}

}  // namespace

// ---- CSSFileIn ----

SSResult CSSFileIn::Open(const wchar_t* path) {
    if (!path || !*path) return SS_E_ARG;
    m_file.reset(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (m_file) return SS_OK;
    const DWORD error = GetLastError();
    return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? SS_E_NOTFOUND : SS_E_OPEN;
}

SSResult CSSFileIn::GetSize(uint64_t* size) { return FileSize(m_file.get(), size); }

SSResult CSSFileIn::Seek(int64_t offset, int32_t origin, uint64_t*) { return FileSeek(m_file.get(), offset, origin); }

SSResult CSSFileIn::Read(void* buffer, uint32_t count, uint32_t* done) {
    if (!m_file) return SS_E_NOTOPEN;
    if (!buffer && count) return SS_E_ARG;
    DWORD got = 0;
    if (!ReadFile(m_file.get(), buffer, count, &got, nullptr)) return SS_E_IO;
    if (done) *done = got;
    return SS_OK;
}

// ---- CSSFileOut ----

void CSSFileOut::Close() { m_file.reset(); }

SSResult CSSFileOut::Create(const wchar_t* path) {
    if (!path || !*path) return SS_E_ARG;
    const std::wstring fullPath(path);
    if (fullPath.size() >= kMaxPath) return SS_E_OPEN;
    Close();
    CreateParentFolders(fullPath);
    m_file.reset(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return m_file ? SS_OK : SS_E_OPEN;
}

SSResult CSSFileOut::GetSize(uint64_t* size) { return FileSize(m_file.get(), size); }

SSResult CSSFileOut::Seek(int64_t offset, int32_t origin, uint64_t*) { return FileSeek(m_file.get(), offset, origin); }

SSResult CSSFileOut::SetSize(uint64_t) { return m_file ? SS_OK : SS_E_NOTOPEN; }

SSResult CSSFileOut::Write(const void* buffer, uint32_t count, uint32_t* done) {
    if (!m_file) return SS_E_NOTOPEN;
    if (!buffer && count) return SS_E_ARG;
    DWORD written = 0;
    if (!WriteFile(m_file.get(), buffer, count, &written, nullptr) || written != count) return SS_E_IO;
    if (done) *done = written;
    return SS_OK;
}

// ---- CSSMemoryIn ----

SSResult CSSMemoryIn::GetSize(uint64_t* size) {
    if (!size) return SS_E_ARG;
    *size = m_size;
    return SS_OK;
}

SSResult CSSMemoryIn::Seek(int64_t offset, int32_t origin, uint64_t* newPosition) {
    return SeekInRange(m_size, m_position, offset, origin, newPosition);
}

SSResult CSSMemoryIn::Read(void* buffer, uint32_t count, uint32_t* done) {
    if (!buffer && count) return SS_E_ARG;
    const uint64_t remaining = m_size - m_position;
    const uint32_t n = remaining < count ? static_cast<uint32_t>(remaining) : count;
    if (n) std::memcpy(buffer, m_data + m_position, n);
    m_position += n;
    if (done) *done = n;
    return SS_OK;
}

// ---- CSSMemoryOut ----

CSSMemoryOut::CSSMemoryOut(uint8_t** bufferVariable, uint32_t growthStep, uint64_t initialCapacity,
                           bool ownsBuffer)
    : m_bufferVariable(bufferVariable), m_growthStep(growthStep ? growthStep : 4096), m_ownsBuffer(ownsBuffer) {
    if (m_bufferVariable) {
        *m_bufferVariable = nullptr;
        if (initialCapacity) Reallocate(initialCapacity);
    }
}

CSSMemoryOut::~CSSMemoryOut() {
    if (m_ownsBuffer && m_bufferVariable) {
        std::free(*m_bufferVariable);
        *m_bufferVariable = nullptr;
    }
}

SSResult CSSMemoryOut::Reallocate(uint64_t capacity) {
    if (capacity > SIZE_MAX) return SS_E_MEMORY;
    auto* grown = static_cast<uint8_t*>(std::realloc(*m_bufferVariable, static_cast<size_t>(capacity ? capacity : 1)));
    if (!grown) return SS_E_MEMORY;
    *m_bufferVariable = grown;
    m_capacity = capacity;
    return SS_OK;
}

SSResult CSSMemoryOut::GetSize(uint64_t* size) {
    if (!size) return SS_E_ARG;
    *size = m_size;
    return SS_OK;
}

SSResult CSSMemoryOut::Seek(int64_t offset, int32_t origin, uint64_t* newPosition) {
    return SeekInRange(m_size, m_position, offset, origin, newPosition);
}

SSResult CSSMemoryOut::SetSize(uint64_t size) {
    if (!m_bufferVariable) return SS_E_SIZE;
    if (size < m_size) return SS_E_RANGE;
    return Reallocate(size);
}

SSResult CSSMemoryOut::Write(const void* buffer, uint32_t count, uint32_t* done) {
    if (!m_bufferVariable) return SS_E_SIZE;
    if (!buffer && count) return SS_E_ARG;
    const uint64_t end = m_position + count;
    if (end > m_capacity) {
        // Whole growth steps past the end; at least half the current
        // capacity more, so that long runs of small writes stay linear.
        uint64_t capacity = m_growthStep * (end / m_growthStep + 1);
        const uint64_t geometric = m_capacity + m_capacity / 2;
        if (capacity < geometric) capacity = m_growthStep * (geometric / m_growthStep + 1);
        const SSResult result = Reallocate(capacity);
        if (result != SS_OK) return result;
    }
    if (count) std::memcpy(*m_bufferVariable + m_position, buffer, count);
    m_position = end;
    if (m_position > m_size) m_size = m_position;
    if (done) *done = count;
    return SS_OK;
}

}  // namespace SafeStore::IOInterface
