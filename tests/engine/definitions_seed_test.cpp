// Every item of the shipped definitions can find something: for each one a
// matching trace is made from the item's own location and pattern (a value, a
// subkey, a file, a folder, an INI entry, a file in the recycle bin), then a
// scan with the shipped privacy.db must report it. This catches locations
// that never match: misspelt variables, wrong roots, patterns that exclude
// their own files. It changes the user's folders and registry freely, so it
// runs in a throw-away copy of the test prefix (definitions_seed.sh).
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/LocationVariables.h"
#include "engine/RegistryPath.h"
#include "engine/ShellFolders.h"
#include "engine/TraceEngine.h"
#include "support/TempDir.h"
#include "engine/DefinitionsCheck.h"

namespace {

// What the scan must report for one item.
struct Expected {
    int line = 0;
    std::wstring location;   // as written
    int32_t type = 0;        // of the found trace
    std::wstring path;       // empty: any path (recycle bin)
    std::wstring name;
};

bool CreateFolders(const std::wstring& folder) {
    const int result = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS || result == ERROR_FILE_EXISTS;
}

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/")); }

bool CreateFileAt(const std::wstring& path) {
    return CreateFolders(FolderOf(path)) && testsupport::WriteFileBytes(path, "seeded trace\r\n");
}

bool SetRegistryText(HKEY root, const std::wstring& subkey, const std::wstring& name, const std::wstring& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG result = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// A name the pattern matches: each "*" becomes "seed", each "?" an "x".
// Folder patterns also know "`" (take the next character as it is) and
// "/" (a backslash).
std::wstring SampleName(const std::wstring& pattern, bool folderPattern) {
    std::wstring name;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        if (folderPattern && c == L'`' && i + 1 < pattern.size()) name += pattern[++i];
        else if (c == L'*') name += L"seed";
        else if (c == L'?') name += L'x';
        else if (folderPattern && c == L'/') name += L'\\';
        else name += c;
    }
    return name;
}

// Puts a new file into the recycle bin and returns its name.
std::wstring SeedRecycleBin() {
    const std::wstring name = L"seeded-in-bin.txt";
    const std::wstring path = ExpandEnvironment(L"%TEMP%") + L"\\" + name;
    if (!CreateFileAt(path)) return std::wstring();
    std::wstring from = path + L'\0';
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    return SHFileOperationW(&operation) == 0 ? name : std::wstring();
}

class Seeder {
public:
    explicit Seeder(const DefinitionsSource& source) : m_source(source) {}

    // Gives every database variable a value, then creates every install
    // location, so that all applications count as installed.
    void SeedVariablesAndApplications(const pugi::xml_node& root) {
        AddBuiltInVariables(m_variables);
        std::wstring local;
        ASSERT_TRUE(GetShellFolder(CSIDL_LOCAL_APPDATA, local));
        for (pugi::xpath_node node : root.select_nodes(L"LocationVariables/LocationVariable")) {
            const pugi::xml_node variable = node.node();
            std::wstring location = variable.attribute(L"Location").value();
            m_variables.Expand(location);
            std::wstring bare = variable.attribute(L"Name").value();
            bare.erase(std::remove(bare.begin(), bare.end(), L'%'), bare.end());
            const std::wstring type = variable.attribute(L"Type").value();
            const std::wstring valueName = variable.attribute(L"ValueName").value();
            // Registry variables name folders: point them into one of its own.
            if (type == L"REG") {
                RegistryPath path;
                ASSERT_TRUE(ParseRegistryPath(location, path)) << m_source.LineOf(variable);
                ASSERT_TRUE(SetRegistryText(path.root, path.subkey, valueName, local + L"\\seeded-" + bare));
            } else if (type == L"INI") {
                ASSERT_TRUE(CreateFolders(FolderOf(location)));
                ASSERT_TRUE(WritePrivateProfileStringW(variable.attribute(L"Section").value(), valueName.c_str(),
                                                       (L"seeded-" + bare).c_str(), location.c_str()));
            }
        }
        AddDatabaseVariables(root, m_variables);
        for (pugi::xpath_node node : root.select_nodes(L"Category/Application[@InstallLocation]")) {
            const std::wstring path = Expanded(node.node().attribute(L"InstallLocation").value());
            if (testsupport::PathExists(path)) continue;
            const std::wstring last = path.substr(path.find_last_of(L"\\/") + 1);
            const bool created = last.find(L'.') != std::wstring::npos ? CreateFileAt(path) : CreateFolders(path);
            ASSERT_TRUE(created) << "line " << m_source.LineOf(node.node()) << ": " << testing::PrintToString(path);
        }
    }

    // Makes the trace the item must find; returns what the scan should report.
    Expected SeedItem(const pugi::xml_node& item) {
        Expected expected;
        expected.line = m_source.LineOf(item);
        expected.location = item.attribute(L"Location").value();
        const std::wstring type = item.attribute(L"Type").value();
        const std::wstring target = Expanded(expected.location.c_str());
        const std::wstring valueName = item.attribute(L"ValueName").value();
        bool seeded = false;
        if (type == L"RegValue" || type == L"RegKey") {
            RegistryPath path;
            if (ParseRegistryPath(target, path) && path.root) {
                if (type == L"RegValue") {
                    expected = {expected.line, expected.location, 1, path.subkey, valueName};
                    seeded = SetRegistryText(path.root, path.subkey, valueName, L"seeded");
                } else {
                    expected = {expected.line, expected.location, 2, path.subkey, L"seeded-key"};
                    seeded = SetRegistryText(path.root, path.subkey + L"\\seeded-key", L"seeded-value", L"seeded");
                }
            }
        } else if (type == L"File") {
            const size_t slash = target.rfind(L'\\');
            const std::wstring folder = target.substr(0, slash + 1);
            const std::wstring name = SampleName(target.substr(slash + 1), false);
            expected = {expected.line, expected.location, 3, folder, name};
            seeded = CreateFileAt(folder + name);
        } else if (type == L"Folder" && expected.location == L"%recyclebin%\\") {
            const std::wstring name = SeedRecycleBin();
            expected = {expected.line, expected.location, 3, L"", name};
            seeded = !name.empty();
        } else if (type == L"Folder") {
            // One level down: the walk reaches every depth, and patterns
            // that stand for every profile rely on it.
            const size_t slash = target.rfind(L'\\');
            const std::wstring folder = target.substr(0, slash + 1) + L"seeded-folder\\";
            const std::wstring pattern = target.substr(slash + 1);
            if (pattern.empty()) {
                expected = {expected.line, expected.location, 3, folder, L"seeded-file.txt"};
                seeded = CreateFileAt(folder + L"seeded-file.txt");
            } else {
                const std::wstring name = SampleName(pattern, true);
                const bool isFolder = name.back() == L'\\';
                expected = {expected.line, expected.location, isFolder ? 4 : 3, folder, name};
                seeded = isFolder ? CreateFolders(folder + name) : CreateFileAt(folder + name);
            }
        } else if (type == L"IniValue") {
            const size_t close = valueName.find(L']');
            expected = {expected.line, expected.location, 5, target, valueName};
            seeded = close != std::wstring::npos && CreateFolders(FolderOf(target)) &&
                     WritePrivateProfileStringW(valueName.substr(1, close - 1).c_str(),
                                                valueName.substr(close + 1).c_str(), L"seeded", target.c_str());
        }
        EXPECT_TRUE(seeded) << "line " << expected.line << ": cannot seed " << testing::PrintToString(target);
        return expected;
    }

private:
    std::wstring Expanded(const wchar_t* text) {
        std::wstring expanded = text;
        m_variables.Expand(expanded);
        return expanded;
    }

    const DefinitionsSource& m_source;
    DelimitingTextStateMachine m_variables;
};

bool Matches(const FoundTrace& trace, const Expected& expected) {
    return trace.type == expected.type && !_wcsicmp(trace.name.c_str(), expected.name.c_str()) &&
           (expected.path.empty() || !_wcsicmp(trace.path.c_str(), expected.path.c_str()));
}

TEST(ShippedDefinitionsSeeded, EveryItemFindsItsTrace) {
    std::string container, xml;
    ASSERT_TRUE(enginetest::ReadShippedDefinitions(container, xml));
    DefinitionsSource source;
    DefinitionProblem problem;
    ASSERT_TRUE(source.LoadText(xml, problem)) << problem.line << ": " << testing::PrintToString(problem.message);
    const pugi::xml_node root = source.document().child(L"tessor_def");

    Seeder seeder(source);
    seeder.SeedVariablesAndApplications(root);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Expected> expected;
    for (pugi::xpath_node node : root.select_nodes(L"Category/Application/Entity/Item"))
        expected.push_back(seeder.SeedItem(node.node()));
    ASSERT_FALSE(expected.empty());

    enginetest::EngineFiles files;
    ASSERT_TRUE(files.WriteDatabaseBytes(container));
    enginetest::RecorderWindow window;
    CTraceEngine engine(files.company(), files.app());
    ASSERT_TRUE(engine.LoadCatalogue(window.hwnd()));
    ASSERT_TRUE(window.WaitFor(WM_TRACE_LOAD_DONE));
    ASSERT_EQ(window.Last(WM_TRACE_LOAD_DONE)->lParam, 1);
    // Kinds of trace that start off are scanned too.
    std::vector<const TraceItem*> items;
    for (const TraceCategory* c = engine.GetCatalogue(); c; c = c->next) {
        ASSERT_TRUE(engine.SetSelection(const_cast<TraceCategory*>(c), 1, true));
        for (const TraceApplication* a = c->firstApplication; a; a = a->next) {
            EXPECT_EQ(a->installed, 1) << testing::PrintToString(std::wstring(a->name));
            ASSERT_TRUE(engine.SetSelection(const_cast<TraceApplication*>(a), 1, true));
            for (const TraceEntity* e = a->firstEntity; e; e = e->next) {
                ASSERT_TRUE(engine.SetSelection(const_cast<TraceEntity*>(e), 1, true));
                for (const TraceItem* i = e->firstItem; i; i = i->next) items.push_back(i);
            }
        }
    }
    ASSERT_EQ(items.size(), expected.size()) << "every Item element must load as an item";

    ASSERT_TRUE(engine.StartScan(window.hwnd()));
    ASSERT_TRUE(window.WaitFor(WM_TRACE_SCAN_DONE, 300000));
    for (size_t n = 0; n < items.size(); ++n) {
        bool found = false;
        for (const FoundTrace& trace : items[n]->found) found = found || Matches(trace, expected[n]);
        EXPECT_TRUE(found) << "line " << expected[n].line << ": " << testing::PrintToString(expected[n].location)
                           << " did not find " << testing::PrintToString(expected[n].path + expected[n].name)
                           << " (" << items[n]->found.size() << " other traces)";
    }
}

}  // namespace
