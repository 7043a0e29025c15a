// The checks the build runs on the definitions, and their readable list.
#include <gtest/gtest.h>

#include "engine/DefinitionsCheck.h"
#include "tools/defcheck/DefinitionsDoc.h"

namespace {

// A definitions document whose line 6 is `line`, inside one entity of one
// application; the lines before hold one database variable.
std::string Document(const std::string& line, const std::string& variables = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<tessor_def version=\"1\">\n"
           "<LocationVariables><LocationVariable Name=\"%Key%\" Type=\"SYS\" Location=\"HKCU\\Software\\X\" />" +
           variables + "</LocationVariables>\n"
           "<Category Name=\"C\" Help=\"c\"><Application Name=\"A\">\n"
           "<Entity Name=\"E\" Help=\"e\">\n" +
           line + "\n</Entity></Application></Category>\n</tessor_def>\n";
}

std::vector<DefinitionProblem> Check(const std::string& text) {
    DefinitionsSource source;
    DefinitionProblem problem;
    if (!source.LoadText(text, problem)) return {problem};
    return CheckDefinitions(source);
}

std::string Describe(const std::vector<DefinitionProblem>& problems) {
    std::string text;
    for (const DefinitionProblem& p : problems) text += std::to_string(p.line) + ": " + testing::PrintToString(p.message) + "\n";
    return text;
}

TEST(DefinitionsCheck, AcceptsItemsOfEveryKind) {
    const std::string items =
        R"(<Item Type="RegValue" Location="HKCU\Software\Notepad" ValueName="searchString" Action="Delete" />)"
        R"(<Item Type="RegKey" Location="%Key%\RunMRU" Action="All" />)"
        R"(<Item Type="File" Location="%localappdata%\X\thumbcache_*.db" Action="Delete" />)"
        R"(<Item Type="Folder" Location="%localappdata%\X\User Data\History*" Action="All" />)"
        R"(<Item Type="Folder" Location="%temp%\" Action="All" />)"
        R"(<Item Type="Folder" Location="%recyclebin%\" Action="All" />)"
        R"(<Item Type="IniValue" Location="%Appdata%\vlc\vlc.ini" ValueName="[Recent]list" Action="Delete" />)";
    const auto problems = Check(Document(items));
    EXPECT_TRUE(problems.empty()) << Describe(problems);
}

TEST(DefinitionsCheck, NamesTheLineOfEachFault) {
    const struct {
        std::string line;       // line 6 of the document
        std::string variables;  // more LocationVariable elements (line 3)
        int faultLine;
        const wchar_t* message;  // part of the message
    } cases[] = {
        {R"(<Item Type="Registry" Location="HKCU\Software\X" Action="All" />)", "", 6, L"unknown item type"},
        {R"(<Item Type="RegKey" Location="HKCU\Software\X" Action="Remove" />)", "", 6, L"unknown action"},
        {R"(<Item Type="Folder" Location="%localapdata%\X\" Action="All" />)", "", 6, L"unknown variable %localapdata%"},
        {R"(<Item Type="Folder" Location="%localappdata%\X\%Later" Action="All" />)", "", 6, L"without its closing"},
        {R"(<Item Type="RegKey" Location="HKXX\Software\X" Action="All" />)", "", 6, L"HKLM\\, HKCU\\ or HKCR\\"},
        {R"(<Item Type="RegKey" Location="HKCU\" Action="All" />)", "", 6, L"HKLM\\, HKCU\\ or HKCR\\"},
        {R"(<Item Type="RegValue" Location="HKCU\Software\X" Action="Delete" />)", "", 6, L"needs a ValueName"},
        {R"(<Item Type="IniValue" Location="%Appdata%\a.ini" ValueName="Key" Action="Delete" />)", "", 6, L"[Section]Key"},
        {R"(<Item Type="IniValue" Location="%Appdata%\a.ini" ValueName="[Section]" Action="Delete" />)", "", 6, L"[Section]Key"},
        {R"(<Item Type="File" Location="C:\Temp\x.log" Action="Delete" />)", "", 6, L"begin with a variable"},
        {R"(<Item Type="File" Location="%temp%\x\" Action="Delete" />)", "", 6, L"file name or pattern"},
        // Whole protected folders, however they are written.
        {R"(<Item Type="Folder" Location="%localappdata%\" Action="All" />)", "", 6, L"whole protected folder"},
        {R"(<Item Type="Folder" Location="%userprofile%\*.*" Action="All" />)", "", 6, L"whole protected folder"},
        {R"(<Item Type="Folder" Location="%windir%\*" Action="All" />)", "", 6, L"whole protected folder"},
        // Anything in the user's documents, by variable or by folder.
        {R"(<Item Type="Folder" Location="%mydocuments%\Games\Logs\" Action="All" />)", "", 6, L"user's documents"},
        {R"(<Item Type="File" Location="%userprofile%\Downloads\*.tmp" Action="Delete" />)", "", 6, L"user's documents"},
        {R"(<Item Type="Folder" Location="%desktop%\x\" Action="All" />)", "", 6, L"user's documents"},
        // Duplicates.
        {R"(<Item Type="RegKey" Location="%Key%\A" Action="All" /><Item Type="RegKey" Location="%KEY%\a" Action="All" />)", "", 6, L"already listed on line 6"},
        {R"(</Entity><Entity Name="e" Help="h"><Item Type="RegKey" Location="%Key%\B" Action="All" />)", "", 6, L"entity \"e\" is listed twice"},
        {R"(</Entity><Entity Name="F"><Item Type="RegKey" Location="%Key%\B" Action="All" />)", "", 6, L"needs a Help text"},
        {R"(</Entity><Entity Name="F" Help="h">)", "", 6, L"at least one Item"},
        {R"(</Entity><Entity Name="F" Help="h" Default="off"><Item Type="RegKey" Location="%Key%\B" Action="All" />)", "", 6, L"Default is"},
        {R"(</Entity><Entity Name="F" Help="h" Whitelist="true"><Item Type="RegKey" Location="%Key%\B" Action="All" />)", "", 6, L"Whitelist is"},
        // Process names the program's executables by file name only.
        {R"(</Entity></Application><Application Name="B" Process="C:\b\b.exe"><Entity Name="F" Help="h"><Item Type="RegKey" Location="%Key%\B" Action="All" />)", "", 6, L"no executable file name"},
        {R"(</Entity></Application><Application Name="B" Process="b.exe;b"><Entity Name="F" Help="h"><Item Type="RegKey" Location="%Key%\B" Action="All" />)", "", 6, L"\"b\" is no executable"},
        {R"(</Entity></Application><Application Name="B" Process=";"><Entity Name="F" Help="h"><Item Type="RegKey" Location="%Key%\B" Action="All" />)", "", 6, L"names no executable"},
        // Variables.
        {R"(<Item Type="RegKey" Location="%Key%\A" Action="All" />)", R"(<LocationVariable Name="%key%" Type="SYS" Location="HKCU\Y" />)", 3, L"defined twice"},
        {R"(<Item Type="RegKey" Location="%Key%\A" Action="All" />)", R"(<LocationVariable Name="%temp%" Type="SYS" Location="x" />)", 3, L"built in"},
        {R"(<Item Type="RegKey" Location="%Key%\A" Action="All" />)", R"(<LocationVariable Name="%V%" Type="ENV" Location="x" />)", 3, L"unknown variable type"},
        {R"(<Item Type="RegKey" Location="%Key%\A" Action="All" />)", R"(<LocationVariable Name="%V%" Type="REG" Location="HKCU\Software\X" />)", 3, L"needs a ValueName"},
        {R"(<Item Type="RegKey" Location="%Key%\A" Action="All" />)", R"(<LocationVariable Name="%V%" Type="INI" Location="%Appdata%\a.ini" ValueName="Path" />)", 3, L"Section"},
        {R"(<Item Type="RegKey" Location="%Key%\A" Action="All" />)", R"(<LocationVariable Name="%V%" Type="SYS" Location="%Later%\x" /><LocationVariable Name="%Later%" Type="SYS" Location="y" />)", 3, L"unknown variable %Later%"},
        // Not even XML.
        {R"(<Item Type="RegKey" Location="%Key%\A" Action="All">)", "", 7, L"not well-formed"},
    };
    for (const auto& c : cases) {
        const auto problems = Check(Document(c.line, c.variables));
        bool found = false;
        for (const DefinitionProblem& p : problems)
            found = found || (p.line == c.faultLine && p.message.find(c.message) != std::wstring::npos);
        EXPECT_TRUE(found) << c.line << c.variables << "\n" << Describe(problems);
    }
}

TEST(DefinitionsCheck, RejectsAnotherRootAndEmptyCatalogues) {
    EXPECT_NE(Describe(Check("<?xml version=\"1.0\"?>\n<defs/>\n")).find("tessor_def"), std::string::npos);
    EXPECT_NE(Describe(Check("<tessor_def>\n</tessor_def>")).find("no Category"), std::string::npos);
    const auto problems = Check("<tessor_def>\n<Category Name=\"C\"><Application Name=\"\" /></Category>\n</tessor_def>");
    EXPECT_NE(Describe(problems).find("2: L\"this application has no name\""), std::string::npos) << Describe(problems);
}

TEST(DefinitionsDoc, ListsEveryCategoryApplicationEntityAndLocation) {
    DefinitionsSource source;
    DefinitionProblem problem;
    ASSERT_TRUE(source.LoadText(Document(
        R"(<Item Type="Folder" Location="%localappdata%\X\User Data\History*" Action="All" />)"
        R"(<Item Type="Folder" Location="%temp%\" Action="All" />)"
        R"(<Item Type="RegValue" Location="HKCU\Software\Notepad" ValueName="searchString" Action="Delete" />)"
        R"(</Entity><Entity Name="Saved passwords" Help="Removing them loses every password." Default="no" Whitelist="1">)"
        R"(<Item Type="IniValue" Location="%Appdata%\vlc\vlc.ini" ValueName="[Recent]list" Action="Delete" />)"),
        problem));
    const std::string text = DefinitionsMarkdown(source.document());
    for (const char* expected : {
             "## C\n", "### A\n", "- **E** (on by default): e\n",
             "  - files named `History*` at any depth in `%localappdata%\\X\\User Data\\`\n",
             "  - everything in the folder `%temp%\\`\n",
             "  - registry value `searchString` of `HKCU\\Software\\Notepad`\n",
             "- **Saved passwords** (off by default; single items can be kept): Removing them loses every password.\n",
             "  - the entry `[Recent]list` of `%Appdata%\\vlc\\vlc.ini`\n",
             "| `%Key%` | `HKCU\\Software\\X` |\n", "1 applications and Windows features, 2 kinds of trace, 4 locations.",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n---\n" << text;
}

}  // namespace
