#include "updater/OpenAddress.h"

#include <shellapi.h>

#include "base/UniqueResource.h"
#include "base/Utf8Text.h"
#include "updater/ProductPromotion.h"

namespace {

bool AppendLine(const std::wstring& file, const std::wstring& line) {
    const std::string bytes = ToUtf8(line) + "\n";
    UniqueFile handle(CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return false;
    DWORD written = 0;
    return WriteFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

}  // namespace

bool OpenWebAddress(HWND owner, const std::wstring& address) {
    if (!IsWebAddress(address)) return false;
    wchar_t log[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"TAVREL_OPEN_LOG", log, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return AppendLine(log, address);
    return reinterpret_cast<INT_PTR>(ShellExecuteW(owner, L"OPEN", address.c_str(), nullptr, nullptr,
                                                   SW_SHOWNORMAL)) > 32;
}
