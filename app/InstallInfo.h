#pragma once
#include <windows.h>

#include <optional>
#include <string>

// The install information of the product in the registry: the install time
// under HKEY_LOCAL_MACHINE and the partner source identifier under
// HKEY_CURRENT_USER, both in the product key "Software\<company>\<app>".

// "Software\<company>\<app>"; empty when either name is empty, so that no
// caller reads or writes the root "Software" key in its place.
std::wstring ProductKeyPath(const std::wstring& companyName, const std::wstring& appName);

// The partner source identifier carried by an installer's name: the text
// between the first two "_" of its file-name part (what follows the last "\"
// or "/"). None when the name has fewer than two "_" there.
std::optional<std::wstring> PartnerSourceId(const std::wstring& installName);

// What "-install" does: writes "InstallTime" (the current time as a FILETIME
// in a REG_QWORD) under HKEY_LOCAL_MACHINE, reads "KOVNET_INST_NAME" under
// HKEY_CURRENT_USER, blanks it there and, when the name carries a partner
// source identifier, writes it as "KOVNET_SID". Each step runs even when an
// earlier one failed; returns true when every write succeeded.
bool RecordInstallInfo(const std::wstring& companyName, const std::wstring& appName);

// "InstallTime" of the product key under HKEY_LOCAL_MACHINE (100-nanosecond
// intervals since 1601-01-01 UTC); none when the key or value cannot be read.
std::optional<ULONGLONG> ReadInstallTime(const std::wstring& companyName, const std::wstring& appName);
