#include "JsonWriter.h"

#include <cwchar>

void CJsonWriter::Element(const wchar_t* key) {
    if (!m_closers.empty()) {
        if (!m_empty.back()) m_text += L",";
        m_empty.back() = false;
        m_text += L"\n" + std::wstring(m_closers.size() * 2, L' ');
    }
    if (key) m_text += JsonString(key) + L": ";
}

CJsonWriter& CJsonWriter::BeginObject(const wchar_t* key) {
    Element(key);
    m_text += L"{";
    m_closers.push_back(L'}');
    m_empty.push_back(true);
    return *this;
}

CJsonWriter& CJsonWriter::BeginArray(const wchar_t* key) {
    Element(key);
    m_text += L"[";
    m_closers.push_back(L']');
    m_empty.push_back(true);
    return *this;
}

CJsonWriter& CJsonWriter::End() {
    if (m_closers.empty()) return *this;
    const bool empty = m_empty.back();
    const wchar_t closer = m_closers.back();
    m_closers.pop_back();
    m_empty.pop_back();
    if (!empty) m_text += L"\n" + std::wstring(m_closers.size() * 2, L' ');
    m_text += closer;
    return *this;
}

CJsonWriter& CJsonWriter::String(const wchar_t* key, const std::wstring& value) {
    Element(key);
    m_text += JsonString(value);
    return *this;
}

CJsonWriter& CJsonWriter::Number(const wchar_t* key, int64_t value) {
    Element(key);
    m_text += std::to_wstring(value);
    return *this;
}

CJsonWriter& CJsonWriter::Bool(const wchar_t* key, bool value) {
    Element(key);
    m_text += value ? L"true" : L"false";
    return *this;
}

std::wstring JsonString(const std::wstring& text) {
    std::wstring quoted = L"\"";
    for (const wchar_t c : text) {
        switch (c) {
        case L'"': quoted += L"\\\""; break;
        case L'\\': quoted += L"\\\\"; break;
        case L'\n': quoted += L"\\n"; break;
        case L'\r': quoted += L"\\r"; break;
        case L'\t': quoted += L"\\t"; break;
        default:
            if (c < 0x20) {
                wchar_t escaped[8];
                swprintf(escaped, 8, L"\\u%04x", static_cast<unsigned>(c));
                quoted += escaped;
            } else {
                quoted += c;
            }
        }
    }
    return quoted + L"\"";
}
