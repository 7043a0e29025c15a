#pragma once
#include <string>

// The older, unencrypted form of the item-state file: a ZIP archive whose
// bytes are XOR-ed with 0xA7 and whose entry "Clean" holds the document.

// The document inside the file's bytes; false when they hold no such archive
// or entry. An odd last byte is ignored.
bool ExtractLegacyItemStates(std::string bytes, std::string& xml);

// The document from the file at `path`; false when absent or not that form.
bool ReadLegacyItemStates(const std::wstring& path, std::string& xml);

// The application text an older entry is tried with first: cut before the
// character that precedes the first "." ("Name 3.5" gives "Name "); "" when
// the text has no "." or nothing would remain.
std::wstring LegacyApplicationPrefix(const std::wstring& application);
