#include "XmlBuffer.h"

void CXMLBuffer::write(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end() - 2, bytes, bytes + size);
}
