#pragma once
#include <windows.h>

#include <cstdint>

#include "../base/UniqueResource.h"
#include "SSResult.h"

namespace SafeStore::IOInterface {

enum SeekOrigin : int32_t { SeekBegin = 0, SeekCurrent = 1, SeekEnd = 2 };

// Stream interfaces. Objects are owned by whoever created them, usually on
// the stack, so the interfaces have no virtual destructor.
class __ISSIOBase {
public:
    virtual SSResult GetSize(uint64_t* size) = 0;
    virtual SSResult Seek(int64_t offset, int32_t origin, uint64_t* newPosition) = 0;

protected:
    ~__ISSIOBase() = default;
};

class ISSInput : public __ISSIOBase {
public:
    virtual SSResult Read(void* buffer, uint32_t count, uint32_t* done) = 0;

protected:
    ~ISSInput() = default;
};

class ISSOutput : public __ISSIOBase {
public:
    virtual SSResult SetSize(uint64_t size) = 0;
    virtual SSResult Write(const void* buffer, uint32_t count, uint32_t* done) = 0;

protected:
    ~ISSOutput() = default;
};

// Reads an existing file, sharing read access with others.
class CSSFileIn final : public ISSInput {
public:
    SSResult Open(const wchar_t* path);
    SSResult GetSize(uint64_t* size) override;
    SSResult Seek(int64_t offset, int32_t origin, uint64_t* newPosition) override;
    SSResult Read(void* buffer, uint32_t count, uint32_t* done) override;

private:
    UniqueFile m_file;
};

// Creates or truncates a file for writing, creating its missing folders.
class CSSFileOut final : public ISSOutput {
public:
    SSResult Create(const wchar_t* path);
    // Closes the file early so that the caller can move it into place.
    void Close();
    SSResult GetSize(uint64_t* size) override;
    SSResult Seek(int64_t offset, int32_t origin, uint64_t* newPosition) override;
    SSResult SetSize(uint64_t size) override;
    SSResult Write(const void* buffer, uint32_t count, uint32_t* done) override;

private:
    UniqueFile m_file;
};

// Reads from memory that the stream does not own.
class CSSMemoryIn final : public ISSInput {
public:
    CSSMemoryIn(const void* data, uint64_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

    SSResult GetSize(uint64_t* size) override;
    SSResult Seek(int64_t offset, int32_t origin, uint64_t* newPosition) override;
    SSResult Read(void* buffer, uint32_t count, uint32_t* done) override;

private:
    const uint8_t* m_data;
    uint64_t m_size;
    uint64_t m_position = 0;
};

// Writes into a malloc'ed buffer whose address lives in the caller's pointer
// variable; the stream updates that variable whenever the buffer moves. The
// caller frees the buffer with free() unless ownsBuffer is set.
class CSSMemoryOut final : public ISSOutput {
public:
    CSSMemoryOut(uint8_t** bufferVariable, uint32_t growthStep, uint64_t initialCapacity = 0,
                 bool ownsBuffer = false);
    ~CSSMemoryOut();
    CSSMemoryOut(const CSSMemoryOut&) = delete;
    CSSMemoryOut& operator=(const CSSMemoryOut&) = delete;

    SSResult GetSize(uint64_t* size) override;
    SSResult Seek(int64_t offset, int32_t origin, uint64_t* newPosition) override;
    SSResult SetSize(uint64_t size) override;
    SSResult Write(const void* buffer, uint32_t count, uint32_t* done) override;

    uint64_t Capacity() const { return m_capacity; }

private:
    SSResult Reallocate(uint64_t capacity);

    uint8_t** m_bufferVariable;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
    uint64_t m_capacity = 0;
    uint32_t m_growthStep;
    bool m_ownsBuffer;
};

}  // namespace SafeStore::IOInterface
