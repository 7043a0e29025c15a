#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Takes access to one registry key that denies it: saves the key's access
// list, replaces it with one that allows full key access to the current user
// and to the local system account (inherited by objects and containers, set
// on that key only), and puts the saved list back on destruction.
class CRegistryAccessTakeover {
public:
    CRegistryAccessTakeover() = default;
    ~CRegistryAccessTakeover() { Restore(); }
    CRegistryAccessTakeover(const CRegistryAccessTakeover&) = delete;
    CRegistryAccessTakeover& operator=(const CRegistryAccessTakeover&) = delete;

    // Returns whether the new access list is in place.
    bool Take(HKEY root, const std::wstring& path);
    // Puts the saved list back (nothing when nothing was taken or the key is
    // gone meanwhile).
    void Restore();

private:
    HKEY m_root = nullptr;
    std::wstring m_path;
    std::vector<BYTE> m_saved;  // self-relative security descriptor
};
