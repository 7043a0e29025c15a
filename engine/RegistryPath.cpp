#include "RegistryPath.h"

bool ParseRegistryPath(const std::wstring& text, RegistryPath& path) {
    if (text.size() <= 5 || text[0] != L'H' || text[4] != L'\\') return false;
    switch (text[3]) {
    case L'M': path.root = HKEY_LOCAL_MACHINE; break;
    case L'R': path.root = HKEY_CLASSES_ROOT; break;
    case L'U': path.root = HKEY_CURRENT_USER; break;
    default: path.root = nullptr; break;
    }
    path.subkey.assign(text, 5, std::wstring::npos);
    return true;
}

const wchar_t* RegistryRootName(HKEY root) {
    if (root == HKEY_CLASSES_ROOT) return L"HKEY_CLASSES_ROOT";
    if (root == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
    if (root == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
    return L"";
}
