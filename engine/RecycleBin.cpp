#include "engine/RecycleBin.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <string>

#include "base/ComPtr.h"
#include "engine/WineTrash.h"

namespace {

struct PidlOwner {
    LPITEMIDLIST pidl = nullptr;
    ~PidlOwner() { CoTaskMemFree(pidl); }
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
    ComPtr<IEnumIDList> items;
    if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, items.put()) != S_OK)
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
            ComPtr<IShellFolder2> details;
            if (SUCCEEDED(folder->QueryInterface(IID_IShellFolder2, details.put_void())))
                path = trash->Locate(DetailText(details.get(), item.pidl, 1) + L"\\" + path);
            viaTrash = !path.empty();
        }
        if (!IsAbsoluteFileSystemPath(path)) continue;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            visitor.FoundFile(path);
            continue;
        }
        ComPtr<IShellFolder> sub;
        const HRESULT bound = folder->BindToObject(item.pidl, nullptr, IID_IShellFolder, sub.put_void());
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A link's contents belong to its target, never to the bin.
        } else if (SUCCEEDED(bound) && !viaTrash) {
            EnumerateShellFolder(sub.get(), visitor, trash);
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
    ComInitGuard com;
    ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.put()))) return;
    PidlOwner binLocation;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &binLocation.pidl))) return;
    ComPtr<IShellFolder> bin;
    if (FAILED(desktop->BindToObject(binLocation.pidl, nullptr, IID_IShellFolder, bin.put_void()))) return;
    CWineTrash trash;
    EnumerateShellFolder(bin.get(), visitor, &trash);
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
