#include "ShredPendingRenames.h"

namespace shredtest {
namespace {

const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPending[] = L"PendingFileRenameOperations";

std::wstring Plain(std::wstring name) {
    if (!name.empty() && name[0] == L'!') name.erase(0, 1);
    if (name.rfind(L"\\??\\", 0) == 0) name.erase(0, 4);
    return name;
}

}  // namespace

PendingRenames::PendingRenames() {
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
    DWORD size = 0;
    m_hadList = RegQueryValueExW(m_key, kPending, nullptr, &m_type, nullptr, &size) == ERROR_SUCCESS;
    m_saved.resize(size);
    if (m_hadList) RegQueryValueExW(m_key, kPending, nullptr, &m_type, m_saved.data(), &size);
    RegDeleteValueW(m_key, kPending);
}

PendingRenames::~PendingRenames() {
    RegDeleteValueW(m_key, kPending);
    if (m_hadList) RegSetValueExW(m_key, kPending, 0, m_type, m_saved.data(), static_cast<DWORD>(m_saved.size()));
    RegCloseKey(m_key);
}

bool PendingRenames::Fill(DWORD bytes) {
    std::vector<BYTE> filler(bytes, 0);
    return RegSetValueExW(m_key, kPending, 0, REG_MULTI_SZ, filler.data(), bytes) == ERROR_SUCCESS;
}

std::vector<Rename> PendingRenames::List() const {
    DWORD size = 0;
    std::vector<Rename> renames;
    if (RegQueryValueExW(m_key, kPending, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return renames;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    RegQueryValueExW(m_key, kPending, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size);
    std::vector<std::wstring> parts;
    for (size_t at = 0; at < size / sizeof(wchar_t);) {
        const size_t end = text.find(L'\0', at);
        parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (size_t i = 0; i + 1 < parts.size(); i += 2) renames.emplace_back(Plain(parts[i]), Plain(parts[i + 1]));
    return renames;
}

}  // namespace shredtest
