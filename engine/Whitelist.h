#pragma once
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

// The names of traces the user keeps, in the order they were added (the
// order the item-state file stores them; a name may repeat). Contains is one
// hash probe, because the scan asks it for every trace it finds.
class CWhitelist {
public:
    const std::vector<std::wstring>& Entries() const { return m_entries; }
    bool Contains(const std::wstring& name) const { return m_counts.count(name) != 0; }

    void Add(const std::wstring& name) {
        m_entries.push_back(name);
        ++m_counts[name];
    }
    // Removes the first entry of that name, if any.
    void Remove(const std::wstring& name) {
        const auto entry = std::find(m_entries.begin(), m_entries.end(), name);
        if (entry == m_entries.end()) return;
        m_entries.erase(entry);
        const auto count = m_counts.find(name);
        if (--count->second == 0) m_counts.erase(count);
    }
    void Clear() {
        m_entries.clear();
        m_counts.clear();
    }

private:
    std::vector<std::wstring> m_entries;
    std::unordered_map<std::wstring, size_t> m_counts;
};
