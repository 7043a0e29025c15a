#pragma once
// The location variables of a catalogue load: the built-in folders, the
// restricted folders and the variables the definitions database defines.
#include <windows.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "DelimitingTextStateMachine.h"

// Defines %Appdata%, %temp%, %user_sid%, ... from the shell folders.
void AddBuiltInVariables(DelimitingTextStateMachine& table);

// The lower-cased folders that must never be emptied as a whole, then "a:"
// to "z:" for every drive letter present.
std::vector<std::wstring> BuildRestrictedFolders();

// Reads each LocationVariable of the root's LocationVariables children and
// defines it in the table.
void AddDatabaseVariables(const pugi::xml_node& root, DelimitingTextStateMachine& table);

// Text of a registry value: strings as stored, multi-strings joined with
// ", ", "" for other types or when the key or value is missing.
std::wstring ReadRegistryText(HKEY root, const std::wstring& subkey, const std::wstring& valueName);

// True when the location (after environment expansion, lower-cased, without
// trailing backslashes) is a restricted folder itself or everything in one:
// what is left after removing that folder is "", "\", "\*" or "\*.*".
bool IsRestrictedLocation(const std::wstring& location, const std::vector<std::wstring>& restrictedFolders);

// The same test on a path that is already expanded, lower-cased and stripped.
bool IsRestrictedPath(const std::wstring& path, const std::vector<std::wstring>& restrictedFolders);
