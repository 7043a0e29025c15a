#include "CatalogueArena.h"

#include <cstring>
#include <cwchar>

void* CatalogueArena::Allocate(size_t size, size_t alignment) {
    if (!m_chunks.empty()) {
        Chunk& last = m_chunks.back();
        const size_t start = (m_used + alignment - 1) & ~(alignment - 1);
        if (start <= last.size && size <= last.size - start) {
            m_used = start + size;
            return last.data.get() + start;
        }
    }
    // Chunks come from new[], aligned for any fundamental type.
    const size_t chunkSize = size > kChunkSize ? size : kChunkSize;
    m_chunks.push_back(Chunk{std::make_unique<uint8_t[]>(chunkSize), chunkSize});
    m_used = size;
    return m_chunks.back().data.get();
}

const wchar_t* CatalogueArena::CopyString(const wchar_t* text, size_t length) {
    if (length == 0) return L"";
    auto* copy = static_cast<wchar_t*>(Allocate((length + 1) * sizeof(wchar_t), alignof(wchar_t)));
    std::memcpy(copy, text, length * sizeof(wchar_t));
    copy[length] = L'\0';
    return copy;
}

const wchar_t* CatalogueArena::CopyString(const wchar_t* text) {
    return text ? CopyString(text, std::wcslen(text)) : L"";
}

CatalogueArena::Mark CatalogueArena::GetMark() const { return Mark{m_chunks.size(), m_used}; }

void CatalogueArena::Rollback(Mark mark) {
    if (mark.chunk == 0) {
        Reset();
        return;
    }
    if (mark.chunk > m_chunks.size()) return;
    m_chunks.resize(mark.chunk);
    m_used = mark.used;
}

void CatalogueArena::Reset() {
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_used = 0;
}

size_t CatalogueArena::BytesReserved() const {
    size_t total = 0;
    for (const Chunk& chunk : m_chunks) total += chunk.size;
    return total;
}
