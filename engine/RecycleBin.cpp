#include "engine/RecycleBin.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <set>
#include <string>
#include <vector>

#include "base/UniqueResource.h"

namespace {

// Initialises COM for the calling thread and uninitialises only when that
// succeeded.
class CComInit {
public:
    CComInit() : m_ok(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~CComInit() {
        if (m_ok) CoUninitialize();
    }
    CComInit(const CComInit&) = delete;
    CComInit& operator=(const CComInit&) = delete;

private:
    bool m_ok;
};

template <typename T>
class CComPtr {
public:
    CComPtr() = default;
    ~CComPtr() { Reset(); }
    CComPtr(const CComPtr&) = delete;
    CComPtr& operator=(const CComPtr&) = delete;
    T* operator->() const { return m_ptr; }
    T* Get() const { return m_ptr; }
    void** PutVoid() {
        Reset();
        return reinterpret_cast<void**>(&m_ptr);
    }
    T** Put() {
        Reset();
        return &m_ptr;
    }
    void Reset() {
        if (m_ptr) m_ptr->Release();
        m_ptr = nullptr;
    }

private:
    T* m_ptr = nullptr;
};

struct PidlOwner {
    LPITEMIDLIST pidl = nullptr;
    ~PidlOwner() { CoTaskMemFree(pidl); }
};

// Wine keeps the recycle bin in the desktop's trash folder ($XDG_DATA_HOME/
// Trash, by default ~/.local/share/Trash) and gives its items bare names as
// parsing names. There an item is found through the trash's info files,
// whose Path line names where the item came from. Elsewhere this finds
// nothing and the bin is read by parsing names alone.
class CWineTrash {
public:
    CWineTrash() {
        HMODULE kernel = GetModuleHandleW(L"kernel32");
        m_toUnix = kernel ? reinterpret_cast<ToUnixFn>(
                                reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                          : nullptr;
        auto toDos = kernel ? reinterpret_cast<ToDosFn>(
                                  reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")))
                            : nullptr;
        if (!m_toUnix || !toDos) return;
        wchar_t buffer[MAX_PATH] = L"";
        char unixData[MAX_PATH * 3] = "";
        if (GetEnvironmentVariableA("XDG_DATA_HOME", unixData, sizeof(unixData)) - 1u < sizeof(unixData) - 1) {
            if (WCHAR* dos = toDos(unixData)) {
                m_trash = std::wstring(dos) + L"\\Trash\\";
                HeapFree(GetProcessHeap(), 0, dos);
            }
        } else if (GetEnvironmentVariableW(L"WINEHOMEDIR", buffer, MAX_PATH) - 1u < MAX_PATH - 1) {
            std::wstring home = buffer;
            if (home.rfind(L"\\??\\", 0) == 0) home.erase(0, 4);
            m_trash = home + L"\\.local\\share\\Trash\\";
        }
    }

    // The info file that records a stored item, or "" when `stored` is not
    // an item directly in the trash.
    std::wstring InfoFileOf(const std::wstring& stored) const {
        const std::wstring files = m_trash + L"files\\";
        if (m_trash.empty() || stored.size() <= files.size() ||
            CompareStringOrdinal(stored.c_str(), static_cast<int>(files.size()), files.c_str(),
                                 static_cast<int>(files.size()), TRUE) != CSTR_EQUAL)
            return {};
        std::wstring name = stored.substr(files.size());
        while (!name.empty() && name.back() == L'\\') name.pop_back();
        if (name.empty() || name.find(L'\\') != std::wstring::npos) return {};
        return m_trash + L"info\\" + name + L".trashinfo";
    }

    // The stored file of the item that came from `original`, or "" when
    // there is none (or it was already given out for an earlier item).
    std::wstring Locate(const std::wstring& original) {
        if (m_trash.empty() || !IsAbsoluteFileSystemPath(original)) return {};
        char* unixOriginal = m_toUnix(original.c_str());
        if (!unixOriginal) return {};
        const std::string wanted = unixOriginal;
        HeapFree(GetProcessHeap(), 0, unixOriginal);
        WIN32_FIND_DATAW data;
        UniqueFind find(FindFirstFileW((m_trash + L"info\\*.trashinfo").c_str(), &data));
        if (!find) return {};
        do {
            std::wstring entry = data.cFileName;
            entry.resize(entry.size() - wcslen(L".trashinfo"));
            const std::wstring stored = m_trash + L"files\\" + entry;
            if (m_given.count(stored) || OriginalPath(m_trash + L"info\\" + data.cFileName) != wanted) continue;
            m_given.insert(stored);
            return stored;
        } while (FindNextFileW(find.get(), &data));
        return {};
    }

private:
    using ToUnixFn = char*(__cdecl*)(const wchar_t*);
    using ToDosFn = WCHAR*(__cdecl*)(const char*);

    // The Path line of an info file, with its %XX escapes decoded.
    static std::string OriginalPath(const std::wstring& infoFile) {
        UniqueFile file(CreateFileW(infoFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
        char text[8192];
        DWORD size = 0;
        if (!file || !ReadFile(file.get(), text, sizeof(text) - 1, &size, nullptr)) return {};
        const std::string content(text, size);
        const size_t at = content.find("\nPath=");
        if (at == std::string::npos) return {};
        const size_t end = content.find_first_of("\r\n", at + 6);
        const std::string escaped = content.substr(at + 6, end == std::string::npos ? end : end - at - 6);
        std::string path;
        for (size_t i = 0; i < escaped.size(); ++i) {
            if (escaped[i] == '%' && i + 2 < escaped.size() && isxdigit(static_cast<unsigned char>(escaped[i + 1])) &&
                isxdigit(static_cast<unsigned char>(escaped[i + 2]))) {
                path += static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                path += escaped[i];
            }
        }
        return path;
    }

    ToUnixFn m_toUnix = nullptr;
    std::wstring m_trash;
    std::set<std::wstring> m_given;
};

std::wstring DetailText(IShellFolder2* folder, LPCITEMIDLIST item, UINT column) {
    SHELLDETAILS details = {};
    wchar_t buffer[MAX_PATH] = L"";
    if (FAILED(folder->GetDetailsOf(item, column, &details))) return {};
    if (FAILED(StrRetToBufW(&details.str, item, buffer, MAX_PATH))) return {};
    return buffer;
}

std::wstring ParsingName(IShellFolder* folder, LPCITEMIDLIST item) {
    STRRET name = {};
    wchar_t buffer[MAX_PATH] = L"";
    if (FAILED(folder->GetDisplayNameOf(item, SHGDN_FORPARSING, &name))) return {};
    if (FAILED(StrRetToBufW(&name, item, buffer, MAX_PATH))) return {};
    return buffer;
}

void EnumerateShellFolder(IShellFolder* folder, IRecycleBinVisitor& visitor, CWineTrash* trash) {
    CComPtr<IEnumIDList> items;
    if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, items.Put()) != S_OK)
        return;
    for (;;) {
        if (visitor.Cancelled()) return;
        PidlOwner item;
        ULONG fetched = 0;
        if (items->Next(1, &item.pidl, &fetched) != S_OK || fetched == 0) return;
        std::wstring path = ParsingName(folder, item.pidl);
        bool viaTrash = false;
        if (!IsAbsoluteFileSystemPath(path) && trash && !path.empty() && path.find(L'\\') == std::wstring::npos) {
            // Column 1 of the bin is the item's original folder.
            CComPtr<IShellFolder2> details;
            if (SUCCEEDED(folder->QueryInterface(IID_IShellFolder2, details.PutVoid())))
                path = trash->Locate(DetailText(details.Get(), item.pidl, 1) + L"\\" + path);
            viaTrash = !path.empty();
        }
        if (!IsAbsoluteFileSystemPath(path)) continue;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            visitor.FoundFile(path);
            continue;
        }
        CComPtr<IShellFolder> sub;
        const HRESULT bound = folder->BindToObject(item.pidl, nullptr, IID_IShellFolder, sub.PutVoid());
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A link's contents belong to its target, never to the bin.
        } else if (SUCCEEDED(bound) && !viaTrash) {
            EnumerateShellFolder(sub.Get(), visitor, trash);
        } else if (bound == E_NOTIMPL || viaTrash) {
            // Also a folder found through the trash: its contents lie there.
            visitor.WalkFolder(path.back() == L'\\' ? path : path + L'\\');
        }
        visitor.FoundFolder(path);
    }
}

}  // namespace

bool IsAbsoluteFileSystemPath(const std::wstring& path) {
    const bool drive = path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
    const bool network = path.size() >= 5 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' &&
                         path.find(L'\\', 2) != std::wstring::npos;
    return drive || network;
}

void ScanRecycleBin(IRecycleBinVisitor& visitor) {
    CComInit com;
    CComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.Put()))) return;
    PidlOwner binLocation;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &binLocation.pidl))) return;
    CComPtr<IShellFolder> bin;
    if (FAILED(desktop->BindToObject(binLocation.pidl, nullptr, IID_IShellFolder, bin.PutVoid()))) return;
    CWineTrash trash;
    EnumerateShellFolder(bin.Get(), visitor, &trash);
}

void ForgetRecycleBinItem(const std::wstring& removedPath) {
    const std::wstring info = CWineTrash().InfoFileOf(removedPath);
    if (!info.empty() && GetFileAttributesW(removedPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        DeleteFileW(info.c_str());
}

void EmptyRecycleBinWhenNoItems() {
    SHQUERYRBINFO info = {};
    info.cbSize = sizeof(info);
    if (SUCCEEDED(SHQueryRecycleBinW(nullptr, &info)) && info.i64NumItems == 0)
        SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
}
