#include <gtest/gtest.h>
#include <shlobj.h>

#include "EngineTestSupport.h"
#include "engine/DelimitingTextStateMachine.h"
#include "engine/LocationVariables.h"
#include "engine/RegistryPath.h"
#include "support/TempDir.h"

namespace {

struct ExpandCase {
    const char* label;
    const wchar_t* text;
    const wchar_t* expected;
};

class ExpandTest : public testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandTest, ExpandsOnlyCompleteDefinedNames) {
    DelimitingTextStateMachine table;
    table.AddVariable(L"%Appdata%", L"C:\\Users\\u\\AppData");
    table.AddVariable(L"%temp%", L"C:\\T");
    table.AddVariable(L"%loop%", L"%temp%");
    std::wstring text = GetParam().text;
    table.Expand(text);
    EXPECT_EQ(text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandTest,
    testing::Values(ExpandCase{"plain", L"C:\\x", L"C:\\x"},
                    ExpandCase{"exact", L"%Appdata%\\x", L"C:\\Users\\u\\AppData\\x"},
                    ExpandCase{"upper", L"%APPDATA%\\x", L"C:\\Users\\u\\AppData\\x"},
                    ExpandCase{"lower", L"%appdata%", L"C:\\Users\\u\\AppData"},
                    ExpandCase{"unclosed", L"%Appdata", L"%Appdata"},
                    ExpandCase{"doubled", L"50%%Appdata%", L"50%%Appdata%"},
                    ExpandCase{"spaced", L"50% %Appdata%", L"50% C:\\Users\\u\\AppData"},
                    ExpandCase{"unknown then known", L"%x%%Appdata%", L"%x%%Appdata%"},
                    ExpandCase{"two", L"%temp%;%temp%", L"C:\\T;C:\\T"},
                    ExpandCase{"value not expanded again", L"%loop%", L"%temp%"},
                    ExpandCase{"prefix of a name", L"%app%", L"%app%"},
                    ExpandCase{"longer than a name", L"%Appdatax%", L"%Appdatax%"},
                    ExpandCase{"non-ascii in match", L"%App\x00e9%temp%", L"%App\x00e9" L"C:\\T"},
                    ExpandCase{"lone delimiter", L"%", L"%"},
                    ExpandCase{"empty", L"", L""}),
    [](const testing::TestParamInfo<ExpandCase>& info) {
        std::string name = info.param.label;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(VariableTable, FirstDefinitionWinsAndBadNamesAreIgnored) {
    DelimitingTextStateMachine table;
    EXPECT_TRUE(table.AddVariable(L"%Name%", L"first"));
    EXPECT_FALSE(table.AddVariable(L"%NAME%", L"second"));
    EXPECT_FALSE(table.AddVariable(L"Name%", L"no delimiter"));
    EXPECT_FALSE(table.AddVariable(L"%n\x00e4me%", L"non-ascii"));
    EXPECT_TRUE(table.AddVariable(L"%Na%", L"shorter name on the same path"));
    std::wstring text = L"%name%|%na%";
    table.Expand(text);
    EXPECT_EQ(text, L"first|shorter name on the same path");
    EXPECT_EQ(table.Count(), 2u);
}

TEST(VariableTable, LongValuesAreCutAndTheBufferGrows) {
    DelimitingTextStateMachine table;
    table.AddVariable(L"%long%", std::wstring(400, L'v'));
    std::wstring text;
    for (int i = 0; i < 20; ++i) text += L"%long%";
    table.Expand(text);
    EXPECT_EQ(text, std::wstring(20 * 259, L'v'));
}

struct RegistryCase {
    const wchar_t* text;
    bool parses;
    HKEY root;
    const wchar_t* subkey;
};

TEST(RegistryPathParsing, RootsAndRejections) {
    const RegistryCase cases[] = {
        {L"HKLM\\Software\\X", true, HKEY_LOCAL_MACHINE, L"Software\\X"},
        {L"HKCU\\Software", true, HKEY_CURRENT_USER, L"Software"},
        {L"HKCR\\.txt", true, HKEY_CLASSES_ROOT, L".txt"},
        {L"HKXX\\Software", true, nullptr, L"Software"},
        {L"HKLM", false, nullptr, L""},
        {L"HKLM\\", false, nullptr, L""},
        {L"HKLM\\a", true, HKEY_LOCAL_MACHINE, L"a"},
        {L"hklm\\Software", false, nullptr, L""},
        {L"HKLMX\\Software", false, nullptr, L""},
    };
    for (const RegistryCase& c : cases) {
        RegistryPath path;
        EXPECT_EQ(ParseRegistryPath(c.text, path), c.parses) << testing::PrintToString(std::wstring(c.text));
        if (!c.parses) continue;
        EXPECT_EQ(path.root, c.root);
        EXPECT_EQ(path.subkey, c.subkey);
    }
}

TEST(BuiltInVariables, ComeFromTheShellFolders) {
    DelimitingTextStateMachine table;
    AddBuiltInVariables(table);
    const struct {
        const wchar_t* variable;
        int csidl;
    } folders[] = {{L"%Appdata%", CSIDL_APPDATA},         {L"%commonappdata%", CSIDL_COMMON_APPDATA},
                   {L"%localappdata%", CSIDL_LOCAL_APPDATA}, {L"%programfiles%", CSIDL_PROGRAM_FILES},
                   {L"%desktop%", CSIDL_DESKTOPDIRECTORY}, {L"%startmenu%", CSIDL_PROGRAMS},
                   {L"%startupprograms%", CSIDL_STARTMENU}, {L"%windir%", CSIDL_WINDOWS},
                   {L"%system%", CSIDL_SYSTEM},           {L"%userprofile%", CSIDL_PROFILE}};
    for (const auto& folder : folders) {
        std::wstring expected = enginetest::ShellFolder(folder.csidl);
        while (!expected.empty() && expected.back() == L'\\') expected.pop_back();
        ASSERT_FALSE(expected.empty());
        std::wstring text = folder.variable;
        table.Expand(text);
        EXPECT_EQ(text, expected) << testing::PrintToString(std::wstring(folder.variable));
    }
    std::wstring drive = L"%systemroot%";
    table.Expand(drive);
    EXPECT_EQ(drive, enginetest::ShellFolder(CSIDL_WINDOWS).substr(0, 2));
    std::wstring sid = L"%user_sid%";
    table.Expand(sid);
    EXPECT_EQ(sid.rfind(L"S-1-5-", 0), 0u) << testing::PrintToString(sid);
    std::wstring temp = L"%TEMP%";
    table.Expand(temp);
    EXPECT_NE(temp, L"%TEMP%");
    EXPECT_NE(temp.back(), L'\\');
}

TEST(RestrictedFolders, ListFoldersAndDrives) {
    const std::vector<std::wstring> folders = BuildRestrictedFolders();
    std::wstring windows = enginetest::ShellFolder(CSIDL_WINDOWS);
    CharLowerW(windows.data());
    EXPECT_NE(std::find(folders.begin(), folders.end(), windows), folders.end());
    EXPECT_NE(std::find(folders.begin(), folders.end(), L"c:"), folders.end());
    for (const std::wstring& folder : folders) {
        EXPECT_NE(folder.back(), L'\\');
        std::wstring lower = folder;
        CharLowerW(lower.data());
        EXPECT_EQ(lower, folder);
    }
}

TEST(RestrictedFolders, WholeFoldersAreRestrictedTheirContentsAreNot) {
    const std::vector<std::wstring> restricted = {L"c:\\users\\u\\appdata", L"c:"};
    const struct {
        const wchar_t* path;
        bool restricted;
    } cases[] = {
        {L"C:\\Users\\U\\AppData", true},      {L"c:\\users\\u\\appdata\\", true},
        {L"c:\\users\\u\\appdata\\*", true},  {L"c:\\users\\u\\appdata\\*.*", true},
        {L"c:\\users\\u\\appdata\\x", false}, {L"c:\\users\\u\\appdata\\*.log", false},
        {L"C:\\", true},                      {L"c:\\*.*", true},
        {L"d:\\", false},                     {L"c:\\temp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRestrictedLocation(c.path, restricted), c.restricted) << testing::PrintToString(std::wstring(c.path));
}

TEST(RestrictedFolders, OtherSpellingsOfAWholeFolderAreRestrictedToo) {
    // Locations come from the database and from values of the registry and
    // INI files: dot segments, forward slashes, doubled separators, trailing
    // dots and short names all name the same whole folder.
    const std::vector<std::wstring> restricted = {L"c:\\users\\u\\appdata", L"c:\\windows", L"c:"};
    const struct {
        const wchar_t* path;
        bool restricted;
    } cases[] = {
        {L"c:\\users\\u\\appdata\\x\\..", true},    {L"c:\\users\\u\\appdata\\.\\", true},
        {L"c:/users/u/appdata", true},             {L"c:\\users\\\\u\\appdata\\*", true},
        {L"c:\\users\\u\\appdata\\x\\..\\*.*", true}, {L"c:\\users\\u\\appdata.", true},
        {L"c:\\windows\\system32\\..\\..", true},   {L"c:\\users\\u\\appdata\\x\\..\\y", false},
        {L"c:\\users\\u\\appdata\\..\\appdata\\cache", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRestrictedLocation(c.path, restricted), c.restricted) << testing::PrintToString(std::wstring(c.path));

    // A short name of a real restricted folder.
    const std::wstring programs = enginetest::ShellFolder(CSIDL_PROGRAM_FILES);
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(programs.c_str(), shortName, MAX_PATH), 0u);
    ASSERT_NE(programs, shortName);
    const std::vector<std::wstring> folders = BuildRestrictedFolders();
    EXPECT_TRUE(IsRestrictedLocation(shortName, folders)) << testing::PrintToString(std::wstring(shortName));
    EXPECT_TRUE(IsRestrictedLocation(std::wstring(shortName) + L"\\*.*", folders));
}

// Database variables read the real registry and a real INI file.
class DatabaseVariables : public testing::Test {
protected:
    void SetUp() override {
        RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
        const wchar_t path[] = L"C:\\Tools\\App";
        RegSetValueExW(m_key, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof(path));
        const wchar_t expand[] = L"%SystemRoot%\\x";
        RegSetValueExW(m_key, L"Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expand), sizeof(expand));
        const wchar_t multi[] = L"one\0two\0three\0";
        RegSetValueExW(m_key, L"Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof(multi));
        const DWORD number = 7;
        RegSetValueExW(m_key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
        m_ini = m_dir / L"app.ini";
        WritePrivateProfileStringW(L"Paths", L"Data", L"D:\\Data", m_ini.c_str());
        WritePrivateProfileStringW(L"Paths", L"Long", std::wstring(300, L'x').c_str(), m_ini.c_str());
    }
    void TearDown() override {
        RegCloseKey(m_key);
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    }

    std::wstring Run(const std::wstring& variables, const std::wstring& text) {
        const std::string xml = "<tessor_def><LocationVariables>" + enginetest::Utf8(variables) +
                                "</LocationVariables></tessor_def>";
        pugi::xml_document document;
        EXPECT_TRUE(document.load_buffer(xml.data(), xml.size()));
        DelimitingTextStateMachine table;
        table.AddVariable(L"%Appdata%", L"C:\\AD");
        AddDatabaseVariables(document.child(L"tessor_def"), table);
        std::wstring expanded = text;
        table.Expand(expanded);
        return expanded;
    }

    static constexpr const wchar_t* kKey = L"Software\\VelspritEngineTests\\Vars";
    HKEY m_key = nullptr;
    testsupport::TempDir m_dir;
    std::wstring m_ini;
};

TEST_F(DatabaseVariables, RegistryValuesByType) {
    const std::wstring key = L"HKCU\\Software\\VelspritEngineTests\\Vars";
    EXPECT_EQ(Run(L"<LocationVariable Name='A' Type='REG' Location='" + key + L"' ValueName='Path'/>", L"%a%\\bin"),
              L"C:\\Tools\\App\\bin");
    EXPECT_EQ(Run(L"<LocationVariable Name='A' Type='REG' Location='" + key + L"' ValueName='Expand'/>", L"%a%"),
              L"%SystemRoot%\\x");
    EXPECT_EQ(Run(L"<LocationVariable Name='A' Type='REG' Location='" + key + L"' ValueName='Multi'/>", L"%a%"),
              L"one, two, three");
    EXPECT_EQ(Run(L"<LocationVariable Name='A' Type='REG' Location='" + key + L"' ValueName='Number'/>", L"%a%"),
              L"%a%");
    EXPECT_EQ(Run(L"<LocationVariable Name='A' Type='REG' Location='" + key + L"' ValueName='Missing'/>", L"%a%"),
              L"%a%");
    EXPECT_EQ(Run(L"<LocationVariable Name='A' Type='REG' Location='HKXX\\Software\\VelspritEngineTests\\Vars' "
                  L"ValueName='Path'/>",
                  L"%a%"),
              L"%a%");
}

TEST_F(DatabaseVariables, IniSysAndUnknownTypes) {
    EXPECT_EQ(Run(L"<LocationVariable Name='D' Type='INI' Location='" + m_ini + L"' Section='Paths' ValueName='Data'/>",
                  L"%d%"),
              L"D:\\Data");
    EXPECT_EQ(Run(L"<LocationVariable Name='D' Type='INI' Location='" + m_ini + L"' Section='Paths' ValueName='Long'/>",
                  L"%d%"),
              std::wstring(259, L'x'));
    EXPECT_EQ(Run(L"<LocationVariable Name='D' Type='INI' Location='" + m_ini + L"' Section='Paths' ValueName='No'/>",
                  L"%d%"),
              L"%d%");
    EXPECT_EQ(Run(L"<LocationVariable Name='%S%' Type='SYS' Location='%Appdata%\\Sub'/>", L"%s%"), L"C:\\AD\\Sub");
    EXPECT_EQ(Run(L"<LocationVariable Name='S' Type='sys' Location='x'/>", L"%s%"), L"%s%");
}

TEST_F(DatabaseVariables, DefinitionOrderRules) {
    const std::wstring key = L"HKCU\\Software\\VelspritEngineTests\\Vars";
    // A reference to a variable defined later stays literal; the first of two
    // definitions wins; a missing REG value defines nothing even after a
    // variable of the same name was defined by another element.
    EXPECT_EQ(Run(L"<LocationVariable Name='A' Type='SYS' Location='%b%\\a'/>"
                  L"<LocationVariable Name='B' Type='SYS' Location='b'/>",
                  L"%a%|%b%"),
              L"%b%\\a|b");
    EXPECT_EQ(Run(L"<LocationVariable Name='A' Type='SYS' Location='one'/>"
                  L"<LocationVariable Name='A' Type='SYS' Location='two'/>",
                  L"%a%"),
              L"one");
    EXPECT_EQ(Run(L"<LocationVariable Name='P' Type='SYS' Location='set'/>"
                  L"<LocationVariable Name='Q' Type='REG' Location='" + key + L"' ValueName='Missing'/>",
                  L"%p%|%q%"),
              L"set|%q%");
    // Built-ins cannot be redefined; an empty name, written bare or with its
    // delimiters, defines nothing.
    EXPECT_EQ(Run(L"<LocationVariable Name='Appdata' Type='SYS' Location='X'/>"
                  L"<LocationVariable Name='' Type='SYS' Location='Y'/>"
                  L"<LocationVariable Name='%%' Type='SYS' Location='Z'/>",
                  L"%Appdata%|50%%"),
              L"C:\\AD|50%%");
}

TEST_F(DatabaseVariables, NamesWithADelimiterInsideDefineNothing) {
    // Such a name can never be matched whole (its inner delimiter ends the
    // match); defining it must not make the text before it, or a shorter
    // name along its path, expand into its value.
    for (const wchar_t* name : {L"a%b", L"%a%b%", L"%a%%", L"%a%b"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        const std::wstring variable = L"<LocationVariable Name='" + std::wstring(name) + L"' Type='SYS' Location='v'/>";
        EXPECT_EQ(Run(variable, L"%a%"), L"%a%");
        EXPECT_EQ(Run(variable, L"xyz%a%|%a%b%|%a%%"), L"xyz%a%|%a%b%|%a%%");
    }
}

}  // namespace
