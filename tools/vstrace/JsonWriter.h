#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A JSON text built front to back: objects and arrays nest, commas and
// indentation (two spaces a level) are placed by the writer. Keys are given
// inside objects and left out (null) inside arrays.
class CJsonWriter {
public:
    CJsonWriter& BeginObject(const wchar_t* key = nullptr);
    CJsonWriter& BeginArray(const wchar_t* key = nullptr);
    // Closes the innermost object or array.
    CJsonWriter& End();
    CJsonWriter& String(const wchar_t* key, const std::wstring& value);
    CJsonWriter& Number(const wchar_t* key, int64_t value);
    CJsonWriter& Bool(const wchar_t* key, bool value);
    // The text so far, with a newline once everything is closed.
    std::wstring Text() const { return m_closers.empty() ? m_text + L"\n" : m_text; }

private:
    void Element(const wchar_t* key);

    std::wstring m_text;
    std::vector<wchar_t> m_closers;
    std::vector<bool> m_empty;  // per open level: nothing written in it yet
};

// A JSON string literal, quotes included.
std::wstring JsonString(const std::wstring& text);
