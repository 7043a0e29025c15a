#pragma once
// The checks a definitions document must pass before it is packed into
// privacy.db: shared by the build and the command-line tools.
#include <pugixml.hpp>
#include <string>
#include <vector>

struct DefinitionProblem {
    int line = 0;  // 1-based line of the element at fault; 0 for the whole file
    std::wstring message;
};

// A definitions file read for checking: the text as wide characters and the
// parsed document, whose node offsets count characters of that text.
class DefinitionsSource {
public:
    // Reads a UTF-8 file (with or without byte-order mark). False, with the
    // problem filled in, when the file cannot be read or is not well-formed.
    bool Load(const std::wstring& path, DefinitionProblem& problem);
    bool LoadText(const std::string& utf8, DefinitionProblem& problem);

    const pugi::xml_document& document() const { return m_document; }
    // The 1-based line of a node of the document.
    int LineOf(const pugi::xml_node& node) const;
    int LineAt(size_t offset) const;

private:
    std::wstring m_text;
    pugi::xml_document m_document;
};

// Everything wrong with the definitions, in document order:
// - a root other than tessor_def;
// - item types, actions, variable types and Default or Whitelist values
//   that are not known;
// - %names% that are neither built in nor defined by a LocationVariable;
// - locations that are no registry path (RegValue, RegKey), no file pattern
//   (File), no drive-independent path (File, Folder), or INI value names
//   that are not [Section]Key;
// - a File or Folder location that names a whole protected folder (the
//   profile, the program files, the application-data folders, ...) or
//   anything inside a folder of the user's documents;
// - empty or repeated names of categories, applications and entities,
//   entities without help or items, and an item listed twice.
std::vector<DefinitionProblem> CheckDefinitions(const DefinitionsSource& source);
