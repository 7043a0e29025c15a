#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace shredtest {

using Rename = std::pair<std::wstring, std::wstring>;  // from, to ("" = delete)

// Empties the system's pending rename list for a test and puts back what was
// there before when it goes away.
class PendingRenames {
public:
    PendingRenames();
    ~PendingRenames();
    PendingRenames(const PendingRenames&) = delete;
    PendingRenames& operator=(const PendingRenames&) = delete;

    // The scheduled renames, without the "\??\" and "!" markers.
    std::vector<Rename> List() const;
    bool Fill(DWORD bytes);  // a list of that size of empty entries
    // Empties the list, as a restart does once it has carried it out.
    void Clear() { RegDeleteValueW(m_key, L"PendingFileRenameOperations"); }

private:
    HKEY m_key = nullptr;
    bool m_hadList = false;
    DWORD m_type = REG_MULTI_SZ;
    std::vector<BYTE> m_saved;
};

}  // namespace shredtest
