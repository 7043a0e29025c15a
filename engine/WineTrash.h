#pragma once
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

// Wine keeps the recycle bin in the desktop's trash folder ($XDG_DATA_HOME/
// Trash, by default ~/.local/share/Trash) and gives the bin's items bare
// names as parsing names. There an item is found through the trash's info
// files, whose Path line names where the item came from. On Windows (no
// Wine entry points) the trash is unknown and every query answers "none", so
// the recycle-bin code reads the bin by parsing names alone.
class CWineTrash {
public:
    CWineTrash();

    // The trash folder ("...\Trash\"), or "" when there is none.
    const std::wstring& Folder() const { return m_trash; }

    // The info file that records a stored item, or "" when `stored` is not
    // an item directly in the trash.
    std::wstring InfoFileOf(const std::wstring& stored) const;

    // The stored file of the next item that came from `original`, or "" when
    // there is none left. The info files are read once, on the first call.
    std::wstring Locate(const std::wstring& original);

    // The Path line of an info file's text, with its %XX escapes decoded;
    // "" when there is none.
    static std::string OriginalPathOf(const std::string& infoText);

private:
    void IndexInfoFiles();

    using ToUnixFn = char*(__cdecl*)(const wchar_t*);
    ToUnixFn m_toUnix = nullptr;
    std::wstring m_trash;
    bool m_indexed = false;
    // Unix path of the original place -> stored items from there, in the
    // order the trash lists them.
    std::unordered_map<std::string, std::deque<std::wstring>> m_storedByOrigin;
};
