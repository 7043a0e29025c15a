#include "engine/DefinitionsCheck.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <set>

#include "base/FileBytes.h"
#include "base/PathText.h"
#include "engine/CatalogueReader.h"
#include "engine/DelimitingTextStateMachine.h"
#include "engine/LocationVariables.h"
#include "engine/RunningPrograms.h"
#include "engine/ShellFolders.h"

bool DefinitionsSource::Load(const std::wstring& path, DefinitionProblem& problem) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        problem = {0, L"cannot read the file"};
        return false;
    }
    return LoadText(bytes, problem);
}

bool DefinitionsSource::LoadText(const std::string& utf8, DefinitionProblem& problem) {
    std::string bytes = utf8;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    m_text.clear();
    if (!bytes.empty()) {
        const int size = static_cast<int>(bytes.size());
        const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
        if (length <= 0) {
            problem = {0, L"the file is not UTF-8 text"};
            return false;
        }
        m_text.resize(static_cast<size_t>(length));
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, m_text.data(), length);
    }
    const pugi::xml_parse_result parsed = m_document.load_buffer(
        m_text.data(), m_text.size() * sizeof(wchar_t), pugi::parse_default, pugi::encoding_wchar);
    if (!parsed) {
        wchar_t what[200];
        std::swprintf(what, 200, L"not well-formed XML: %hs", parsed.description());
        problem = {LineAt(static_cast<size_t>(parsed.offset)), what};
        return false;
    }
    return true;
}

int DefinitionsSource::LineAt(size_t offset) const {
    offset = std::min(offset, m_text.size());
    return 1 + static_cast<int>(std::count(m_text.begin(), m_text.begin() + static_cast<ptrdiff_t>(offset), L'\n'));
}

int DefinitionsSource::LineOf(const pugi::xml_node& node) const {
    const ptrdiff_t offset = node.offset_debug();
    return offset < 0 ? 0 : LineAt(static_cast<size_t>(offset));
}

namespace {

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Folders of the user's own files, lower-cased: nothing in the definitions
// may point into them.
std::vector<std::wstring> DocumentFolders() {
    static const int kFolders[] = {CSIDL_PERSONAL, CSIDL_DESKTOPDIRECTORY, CSIDL_MYPICTURES,
                                   CSIDL_MYMUSIC,  CSIDL_MYVIDEO,          CSIDL_FAVORITES};
    std::vector<std::wstring> folders;
    for (int csidl : kFolders) {
        std::wstring path;
        if (GetShellFolder(csidl, path) && !path.empty()) folders.push_back(ToLowerText(path));
    }
    std::wstring profile;
    if (GetShellFolder(CSIDL_PROFILE, profile)) {
        for (const wchar_t* name : {L"\\Downloads", L"\\OneDrive", L"\\Documents", L"\\Desktop", L"\\Pictures",
                                    L"\\Music", L"\\Videos", L"\\Favorites"})
            folders.push_back(ToLowerText(profile + name));
    }
    return folders;
}

// The same, as the variables that name them in a location.
const wchar_t* const kDocumentVariables[] = {L"%mydocuments%", L"%desktop%", L"%favorites%"};

class Checker {
public:
    explicit Checker(const DefinitionsSource& source) : m_source(source) { AddBuiltInVariables(m_builtIns); }

    std::vector<DefinitionProblem> Run() {
        const pugi::xml_node root = m_source.document().child(L"tessor_def");
        if (!root) {
            Report(m_source.document().first_child(), L"the root element must be tessor_def");
            return m_problems;
        }
        AddBuiltInVariables(m_variables);
        m_restricted = BuildRestrictedFolders();
        m_documents = DocumentFolders();
        AddDatabaseVariables(root, m_variables);
        CheckVariables(root);
        std::set<std::wstring> categories;
        for (pugi::xml_node category = root.child(L"Category"); category;
             category = category.next_sibling(L"Category")) {
            CheckName(category, L"category", categories);
            std::set<std::wstring> applications;
            if (!category.child(L"Application")) Report(category, L"a category needs at least one Application");
            for (pugi::xml_node application = category.child(L"Application"); application;
                 application = application.next_sibling(L"Application"))
                CheckApplication(application, applications);
        }
        if (categories.empty()) Report(root, L"no Category");
        for (pugi::xml_node child : root.children()) {
            const std::wstring name = child.name();
            if (child.type() == pugi::node_element && name != L"Category" && name != L"LocationVariables")
                Report(child, L"unknown element " + name);
        }
        std::stable_sort(m_problems.begin(), m_problems.end(),
                         [](const DefinitionProblem& a, const DefinitionProblem& b) { return a.line < b.line; });
        return m_problems;
    }

private:
    void Report(const pugi::xml_node& node, const std::wstring& message) {
        m_problems.push_back({m_source.LineOf(node), message});
    }

    // An element's Name: present and not yet used among its siblings.
    void CheckName(const pugi::xml_node& element, const wchar_t* what, std::set<std::wstring>& seen) {
        const std::wstring name = element.attribute(L"Name").value();
        if (name.empty()) {
            Report(element, std::wstring(L"this ") + what + L" has no name");
        } else if (!seen.insert(ToLowerText(name)).second) {
            Report(element, std::wstring(L"the ") + what + L" \"" + name + L"\" is listed twice");
        }
    }

    void CheckVariables(const pugi::xml_node& root) {
        std::set<std::wstring> defined;
        for (pugi::xml_node list = root.child(L"LocationVariables"); list;
             list = list.next_sibling(L"LocationVariables")) {
            for (pugi::xml_node variable : list.children()) {
                if (std::wstring(variable.name()) != L"LocationVariable") {
                    Report(variable, L"unknown element " + std::wstring(variable.name()));
                    continue;
                }
                std::wstring name = variable.attribute(L"Name").value();
                if (name.empty()) {
                    Report(variable, L"a location variable without a name");
                    continue;
                }
                if (name[0] != L'%') name = L"%" + name + L"%";
                const std::wstring type = variable.attribute(L"Type").value();
                const std::wstring location = variable.attribute(L"Location").value();
                if (IsBuiltIn(name)) Report(variable, L"the variable " + name + L" is built in and cannot be redefined");
                if (!defined.insert(ToLowerText(name)).second) Report(variable, L"the variable " + name + L" is defined twice");
                if (name.size() < 3 || name.back() != L'%' || name.find(L'%', 1) != name.size() - 1)
                    Report(variable, L"the variable name " + name + L" must be one word between two %");
                CheckVariableNames(variable, location, defined);
                if (type == L"REG") {
                    if (!HasKnownRoot(Expanded(location)))
                        Report(variable, L"a REG variable needs a location in HKLM\\, HKCU\\ or HKCR\\");
                    if (!*variable.attribute(L"ValueName").value()) Report(variable, L"a REG variable needs a ValueName");
                } else if (type == L"INI") {
                    if (!*variable.attribute(L"Section").value() || !*variable.attribute(L"ValueName").value())
                        Report(variable, L"an INI variable needs a Section and a ValueName");
                } else if (type != L"SYS") {
                    Report(variable, L"unknown variable type \"" + type + L"\" (REG, INI or SYS)");
                }
                m_databaseVariables.insert(ToLowerText(name));
            }
        }
    }

    std::wstring Expanded(std::wstring text) {
        m_variables.Expand(text);
        return text;
    }

    bool IsBuiltIn(const std::wstring& name) {
        std::wstring text = name;
        m_builtIns.Expand(text);
        return text != name;
    }

    static bool HasKnownRoot(const std::wstring& location) {
        return location.size() > 5 && location[0] == L'H' && location[4] == L'\\' &&
               (location[3] == L'M' || location[3] == L'U' || location[3] == L'R');
    }

    // Every %name% of the text must be built in, a database variable defined
    // before it (in `defined`, lower-cased), or the recycle bin's marker.
    void CheckVariableNames(const pugi::xml_node& element, const std::wstring& text,
                            const std::set<std::wstring>& defined) {
        for (size_t start = text.find(L'%'); start != std::wstring::npos;) {
            const size_t end = text.find(L'%', start + 1);
            if (end == std::wstring::npos) {
                Report(element, L"a % without its closing % in \"" + text + L"\"");
                return;
            }
            const std::wstring name = text.substr(start, end - start + 1);
            if (!IsBuiltIn(name) && !defined.count(ToLowerText(name)) && ToLowerText(name) != L"%recyclebin%")
                Report(element, L"unknown variable " + name);
            start = text.find(L'%', end + 1);
        }
    }

    void CheckApplication(const pugi::xml_node& application, std::set<std::wstring>& seen) {
        CheckName(application, L"application", seen);
        CheckDefault(application);
        CheckVariableNames(application, application.attribute(L"InstallLocation").value(), m_databaseVariables);
        CheckProcesses(application);
        if (!application.child(L"Entity")) Report(application, L"an application needs at least one Entity");
        std::set<std::wstring> entities;
        for (pugi::xml_node entity = application.child(L"Entity"); entity; entity = entity.next_sibling(L"Entity")) {
            CheckName(entity, L"entity", entities);
            CheckDefault(entity);
            const std::wstring whitelist = entity.attribute(L"Whitelist").value();
            if (!whitelist.empty() && whitelist != L"0" && whitelist != L"1")
                Report(entity, L"Whitelist is \"1\" or \"0\", not \"" + whitelist + L"\"");
            if (!*entity.attribute(L"Help").value())
                Report(entity, L"an entity needs a Help text saying what removing it does");
            if (!entity.child(L"Item")) Report(entity, L"an entity needs at least one Item");
            for (pugi::xml_node item = entity.child(L"Item"); item; item = item.next_sibling(L"Item")) CheckItem(item);
        }
    }

    // Process names the program's executables: file names ending in ".exe",
    // separated by ";", no paths.
    void CheckProcesses(const pugi::xml_node& application) {
        const pugi::xml_attribute attribute = application.attribute(L"Process");
        if (!attribute) return;
        const std::wstring list = attribute.value();
        const std::vector<std::wstring> names = SplitProcessNames(list);
        if (names.empty()) Report(application, L"Process names no executable");
        for (const std::wstring& name : names) {
            const bool plain = name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
            if (!plain || name.size() <= 4 || name.compare(name.size() - 4, 4, L".exe") != 0)
                Report(application, L"Process entry \"" + name + L"\" is no executable file name (name.exe)");
        }
    }

    void CheckDefault(const pugi::xml_node& element) {
        const std::wstring value = element.attribute(L"Default").value();
        if (!value.empty() && value != L"0" && value != L"1" && value != L"yes" && value != L"no")
            Report(element, L"Default is \"1\", \"0\", \"yes\" or \"no\", not \"" + value + L"\"");
    }

    void CheckItem(const pugi::xml_node& item) {
        const TraceItemType type = ParseItemType(item.attribute(L"Type").value());
        const std::wstring location = item.attribute(L"Location").value();
        const std::wstring valueName = item.attribute(L"ValueName").value();
        if (type == kItemUnknown) {
            Report(item, L"unknown item type \"" + std::wstring(item.attribute(L"Type").value()) +
                             L"\" (RegValue, RegKey, File, Folder or IniValue)");
            return;
        }
        if (ParseAction(item.attribute(L"Action").value()) == kActionInvalid)
            Report(item, L"unknown action \"" + std::wstring(item.attribute(L"Action").value()) + L"\" (Delete or All)");
        CheckVariableNames(item, location, m_databaseVariables);
        const std::wstring key = std::to_wstring(type) + L"|" + ToLowerText(location) + L"|" + ToLowerText(valueName);
        if (!m_items.emplace(key, m_source.LineOf(item)).second)
            Report(item, L"the same item is already listed on line " + std::to_wstring(m_items[key]));
        switch (type) {
        case kItemRegValue:
        case kItemRegKey:
            if (!HasKnownRoot(Expanded(location)))
                Report(item, L"a registry location begins with HKLM\\, HKCU\\ or HKCR\\ and names a key");
            if (type == kItemRegValue && valueName.empty()) Report(item, L"a RegValue item needs a ValueName");
            if (type == kItemRegKey && !valueName.empty()) Report(item, L"a RegKey item takes no ValueName");
            break;
        case kItemIniValue: {
            const size_t close = valueName.find(L']');
            if (valueName.size() < 4 || valueName[0] != L'[' || close == std::wstring::npos || close < 2 ||
                close + 1 == valueName.size())
                Report(item, L"an IniValue item needs a ValueName of the form [Section]Key");
            CheckFileLocation(item, location, false);
            break;
        }
        case kItemFile:
            if (location.find(L'\\') == std::wstring::npos) Report(item, L"a File location needs a folder");
            else if (location.back() == L'\\') Report(item, L"a File location ends with a file name or pattern");
            CheckFileLocation(item, location, true);
            break;
        case kItemFolder:
            if (location == L"%recyclebin%\\") break;
            CheckFileLocation(item, location, true);
            break;
        default:
            break;
        }
    }

    void CheckFileLocation(const pugi::xml_node& item, const std::wstring& location, bool removes) {
        if (location.empty() || location[0] != L'%') {
            Report(item, L"a location must begin with a variable such as %localappdata%, not a drive");
            return;
        }
        // By the variable it begins with, and by the folder it names here.
        const std::wstring lowered = ToLowerText(location);
        const std::wstring expanded = Expanded(location);
        const std::wstring path = ToLowerText(ExpandEnvironment(expanded));
        std::wstring documents;
        for (const wchar_t* variable : kDocumentVariables)
            if (StartsWith(lowered, variable)) documents = variable;
        for (const std::wstring& folder : m_documents)
            if (documents.empty() && (path == folder || StartsWith(path, folder + L"\\"))) documents = folder;
        if (!documents.empty()) Report(item, L"the location points into the user's documents (" + documents + L")");
        if (removes && IsRestrictedLocation(expanded, m_restricted))
            Report(item, L"the location names a whole protected folder");
    }

    const DefinitionsSource& m_source;
    std::vector<DefinitionProblem> m_problems;
    DelimitingTextStateMachine m_variables;  // built-in and database variables, as a load has them
    DelimitingTextStateMachine m_builtIns;  // the built-in variables alone
    std::vector<std::wstring> m_restricted;
    std::vector<std::wstring> m_documents;
    std::set<std::wstring> m_databaseVariables;
    std::map<std::wstring, int> m_items;
};

}  // namespace

std::vector<DefinitionProblem> CheckDefinitions(const DefinitionsSource& source) {
    return Checker(source).Run();
}
