#pragma once
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <vector>

// Collects a document that pugixml prints; the bytes are always followed by
// two zero bytes, so they read as a terminated string in either width.
class CXMLBuffer : public pugi::xml_writer {
public:
    CXMLBuffer() : m_bytes(2, 0) {}
    void write(const void* data, size_t size) override;

    const uint8_t* data() const { return m_bytes.data(); }
    size_t size() const { return m_bytes.size() - 2; }

private:
    std::vector<uint8_t> m_bytes;
};
