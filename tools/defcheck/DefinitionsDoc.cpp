#include "DefinitionsDoc.h"

#include <windows.h>

#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

std::string Attribute(const pugi::xml_node& node, const wchar_t* name) { return Utf8(node.attribute(name).value()); }

// A code span that survives backticks inside the text.
std::string Code(const std::string& text) {
    const bool tick = text.find('`') != std::string::npos;
    return tick ? "`` " + text + " ``" : "`" + text + "`";
}

bool StartsOff(const pugi::xml_node& node) {
    const wchar_t first = node.attribute(L"Default").value()[0];
    return first == L'0' || first == L'n';
}

std::string DescribeItem(const pugi::xml_node& item) {
    const std::wstring type = item.attribute(L"Type").value();
    const std::wstring location = item.attribute(L"Location").value();
    const std::string value = Attribute(item, L"ValueName");
    if (type == L"RegValue") return "registry value " + Code(value) + " of " + Code(Utf8(location));
    if (type == L"RegKey") return "everything in the registry key " + Code(Utf8(location));
    if (type == L"IniValue") return "the entry " + Code(value) + " of " + Code(Utf8(location));
    if (type == L"File") return "files matching " + Code(Utf8(location));
    if (type == L"Folder") {
        if (location == L"%recyclebin%\\") return "everything in the recycle bin";
        const size_t slash = location.rfind(L'\\');
        if (slash == std::wstring::npos || slash + 1 == location.size())
            return "everything in the folder " + Code(Utf8(location));
        const std::string folder = Utf8(location.substr(0, slash + 1));
        const std::wstring pattern = location.substr(slash + 1);
        if (pattern.back() == L'\\') return "folders named " + Code(Utf8(pattern)) + " at any depth in " + Code(folder);
        return "files named " + Code(Utf8(pattern)) + " at any depth in " + Code(folder);
    }
    return Utf8(type) + " " + Code(Utf8(location));
}

}  // namespace

std::string DefinitionsMarkdown(const pugi::xml_document& document) {
    const pugi::xml_node root = document.child(L"tessor_def");
    size_t applications = 0, entities = 0, items = 0;
    for (pugi::xpath_node node : root.select_nodes(L"Category/Application")) {
        ++applications;
        for (pugi::xml_node entity = node.node().child(L"Entity"); entity; entity = entity.next_sibling(L"Entity")) {
            ++entities;
            for (pugi::xml_node item = entity.child(L"Item"); item; item = item.next_sibling(L"Item")) ++items;
        }
    }
    std::string out;
    out += "# What the cleaner looks at\n\n";
    out += "Made from `definitions/privacy.xml` (version " + Attribute(root, L"version") + ", " +
           Attribute(root, L"date") + ") when the program is built: change that file, not this one.\n\n";
    out += std::to_string(applications) + " applications and Windows features, " + std::to_string(entities) +
           " kinds of trace, " + std::to_string(items) + " locations.\n\n";
    out += "How to read the locations:\n\n"
           "- A scan only reports what it finds; a clean removes only the traces left ticked. Kinds of trace marked "
           "*off by default* are not scanned until you tick them in the settings.\n"
           "- *Everything in the folder* means the files and subfolders inside it, at every depth; the folder "
           "itself stays.\n"
           "- In a name pattern, `*` stands for any run of characters without a dot and `?` for one character; "
           "names are compared in exact case. Patterns of *files matching* are the system's own and ignore case.\n"
           "- A registry key's subkeys and values are removed; the key itself stays.\n"
           "- `%localappdata%`, `%Appdata%` and the other built-in names stand for the current user's folders; "
           "the names below are read from the machine.\n\n";
    const pugi::xml_node variables = root.child(L"LocationVariables");
    if (variables.child(L"LocationVariable")) {
        out += "## Names used in the locations\n\n| name | value |\n|---|---|\n";
        for (pugi::xml_node variable = variables.child(L"LocationVariable"); variable;
             variable = variable.next_sibling(L"LocationVariable")) {
            const std::wstring type = variable.attribute(L"Type").value();
            std::string value;
            if (type == L"REG")
                value = "registry value " + Code(Attribute(variable, L"ValueName")) + " of " +
                        Code(Attribute(variable, L"Location"));
            else if (type == L"INI")
                value = "the entry " + Code(Attribute(variable, L"Section") + "/" + Attribute(variable, L"ValueName")) +
                        " of " + Code(Attribute(variable, L"Location"));
            else
                value = Code(Attribute(variable, L"Location"));
            out += "| " + Code(Attribute(variable, L"Name")) + " | " + value + " |\n";
        }
        out += "\n";
    }
    for (pugi::xml_node category = root.child(L"Category"); category; category = category.next_sibling(L"Category")) {
        out += "## " + Attribute(category, L"Name") + "\n\n";
        if (*category.attribute(L"Help").value()) out += Attribute(category, L"Help") + "\n\n";
        for (pugi::xml_node application = category.child(L"Application"); application;
             application = application.next_sibling(L"Application")) {
            out += "### " + Attribute(application, L"Name") + "\n\n";
            if (*application.attribute(L"InstallLocation").value())
                out += "Looked for when " + Code(Attribute(application, L"InstallLocation")) + " exists.";
            else
                out += "Always looked for.";
            if (StartsOff(application)) out += " Off by default.";
            if (*application.attribute(L"Process").value())
                out += " While " + Code(Attribute(application, L"Process")) +
                       " runs, the cleaner asks before cleaning it and unattended cleans leave it out.";
            out += "\n\n";
            for (pugi::xml_node entity = application.child(L"Entity"); entity; entity = entity.next_sibling(L"Entity")) {
                std::string flags = StartsOff(entity) ? "off by default" : "on by default";
                if (entity.attribute(L"Whitelist").value()[0] == L'1') flags += "; single items can be kept";
                out += "- **" + Attribute(entity, L"Name") + "** (" + flags + "): " + Attribute(entity, L"Help") + "\n";
                for (pugi::xml_node item = entity.child(L"Item"); item; item = item.next_sibling(L"Item"))
                    out += "  - " + DescribeItem(item) + "\n";
            }
            out += "\n";
        }
    }
    return out;
}
