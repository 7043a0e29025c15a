#include "engine/RecycleBin.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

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

std::wstring ParsingName(IShellFolder* folder, LPCITEMIDLIST item) {
    STRRET name = {};
    wchar_t buffer[MAX_PATH] = L"";
    if (FAILED(folder->GetDisplayNameOf(item, SHGDN_FORPARSING, &name))) return {};
    if (FAILED(StrRetToBufW(&name, item, buffer, MAX_PATH))) return {};
    return buffer;
}

void EnumerateShellFolder(IShellFolder* folder, IRecycleBinVisitor& visitor) {
    CComPtr<IEnumIDList> items;
    if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, items.Put()) != S_OK)
        return;
    for (;;) {
        if (visitor.Cancelled()) return;
        PidlOwner item;
        ULONG fetched = 0;
        if (items->Next(1, &item.pidl, &fetched) != S_OK || fetched == 0) return;
        const std::wstring path = ParsingName(folder, item.pidl);
        if (!IsAbsoluteFileSystemPath(path)) continue;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            visitor.FoundFile(path);
            continue;
        }
        CComPtr<IShellFolder> sub;
        const HRESULT bound = folder->BindToObject(item.pidl, nullptr, IID_IShellFolder, sub.PutVoid());
        // A link's contents belong to its target, never to the bin.
        if (SUCCEEDED(bound) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            EnumerateShellFolder(sub.Get(), visitor);
        } else if (bound == E_NOTIMPL && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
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
    EnumerateShellFolder(bin.Get(), visitor);
}

void EmptyRecycleBinWhenNoItems() {
    SHQUERYRBINFO info = {};
    info.cbSize = sizeof(info);
    if (SUCCEEDED(SHQueryRecycleBinW(nullptr, &info)) && info.i64NumItems == 0)
        SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
}
