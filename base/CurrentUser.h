#pragma once
#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "base/UniqueResource.h"

// The security identifier of the user the calling thread acts as (its
// impersonation token when it has one, else the process's), copied out of the
// token; empty on failure.
inline std::vector<BYTE> CurrentUserSid() {
    UniqueHandle token;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.put()) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
        return {};
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    std::vector<BYTE> copy(GetLengthSid(sid));
    if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) return {};
    return copy;
}

// The same identifier in its text form ("S-1-5-21-..."); empty on failure.
inline std::wstring CurrentUserSidText() {
    std::vector<BYTE> sid = CurrentUserSid();
    wchar_t* text = nullptr;
    if (sid.empty() || !ConvertSidToStringSidW(sid.data(), &text)) return std::wstring();
    std::wstring result = text;
    LocalFree(text);
    return result;
}
