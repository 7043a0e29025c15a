#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

// A bump allocator that holds every node and string of one catalogue, so a
// node costs no heap block of its own and the whole catalogue goes at once.
// Nodes are created with New and must be destroyed by their owner (calling
// their destructors) before Reset or Rollback gives the memory back.
class CatalogueArena {
public:
    static constexpr size_t kChunkSize = 64 * 1024;

    CatalogueArena() = default;
    CatalogueArena(const CatalogueArena&) = delete;
    CatalogueArena& operator=(const CatalogueArena&) = delete;

    // Raw storage; throws std::bad_alloc when memory runs out.
    void* Allocate(size_t size, size_t alignment);

    template <typename T>
    T* New() {
        return new (Allocate(sizeof(T), alignof(T))) T();
    }

    // A copy of `length` characters plus a terminator.
    const wchar_t* CopyString(const wchar_t* text, size_t length);
    const wchar_t* CopyString(const wchar_t* text);

    // A position to go back to: everything allocated after it is released.
    struct Mark {
        size_t chunk;
        size_t used;
    };
    Mark GetMark() const;
    void Rollback(Mark mark);

    void Reset();
    // Bytes handed out plus those lost to alignment and chunk ends.
    size_t BytesReserved() const;

private:
    struct Chunk {
        std::unique_ptr<uint8_t[]> data;
        size_t size;
    };
    std::vector<Chunk> m_chunks;
    size_t m_used = 0;  // in the last chunk
};
