#pragma once
#include <map>
#include <string>
#include <vector>

// Keys and values of a link's command line: each key begins with "/" and
// may be followed by ":" and values separated by ","; a key or an unquoted
// value ends at the next "/", " " or ",". A value in quotation marks may hold
// those characters, and two quotation marks in a row stand for one. Text
// before the first "/" is skipped.
class CCommandLineParser {
public:
    explicit CCommandLineParser(const std::wstring& text);

    // The key's first value; empty for a missing key or one without values.
    std::wstring Value(const std::wstring& key) const;
    bool Has(const std::wstring& key) const { return m_values.count(key) != 0; }
    const std::map<std::wstring, std::vector<std::wstring>>& Values() const { return m_values; }

private:
    std::map<std::wstring, std::vector<std::wstring>> m_values;
};
