// The command line of a link, the command document and the rules that keep
// a server's answer from doing harm: registry keys, programs, download
// servers, message texts, server addresses and path segments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"
#include "updater/CommandLineParser.h"
#include "updater/CommandServer.h"
#include "updater/ServerAddress.h"

using testsupport::TempDir;

namespace {

TEST(CommandLineParser, KeysValuesAndQuoting) {
    const struct {
        const wchar_t* line;
        const wchar_t* key;
        std::vector<std::wstring> values;
    } cases[] = {
        {L"quillet3url:/linkid:abc", L"linkid", {L"abc"}},
        {L"skipped text /a:1,2,3/b", L"a", {L"1", L"2", L"3"}},
        {L"/a:1,2,3/b", L"b", {}},
        {L"/name:\"x, y/z \"\"q\"\"\" /next", L"name", {L"x, y/z \"q\""}},
        {L"/k:one two", L"k", {L"one"}},
        {L"/k:\"unterminated, quote", L"k", {L"unterminated, quote"}},
        {L"/k:", L"k", {L""}},
    };
    for (const auto& c : cases) {
        const CCommandLineParser parser(c.line);
        ASSERT_TRUE(parser.Has(c.key)) << c.line;
        EXPECT_EQ(parser.Values().at(c.key), c.values) << c.line;
    }
    const CCommandLineParser parser(L"linkid:abc /other:1 /linkid2:x");
    EXPECT_FALSE(parser.Has(L"linkid"));  // text before the first "/" is skipped
    EXPECT_EQ(parser.Value(L"linkid"), L"");
    EXPECT_EQ(parser.Value(L"other"), L"1");
}

TEST(CommandDocument, ParsesRegistersAndDownloadsInOrder) {
    CommandDocument document;
    ASSERT_TRUE(ParseCommandDocument(
        L"<commands><register><key>HKCU\\Software\\X</key><name>n</name><value><![CDATA[v<1>]]></value>"
        L"<message>hi</message></register>"
        L"<download><appname>A</appname><server>s1</server><url>/a</url><version>1</version></download>"
        L"<download><appname>B</appname><parameters>-q</parameters><server>s2</server><request>r</request>"
        L"</download></commands>",
        document));
    ASSERT_EQ(document.registers.size(), 1u);
    EXPECT_EQ(document.registers[0].value, L"v<1>");
    EXPECT_EQ(document.registers[0].launch, L"");
    ASSERT_EQ(document.downloads.size(), 2u);
    EXPECT_EQ(document.downloads[0].appName, L"A");
    EXPECT_EQ(document.downloads[0].address, L"/a");
    EXPECT_EQ(document.downloads[1].parameters, L"-q");
    EXPECT_EQ(document.downloads[1].request, L"r");
    EXPECT_FALSE(ParseCommandDocument(L"<commands><register>", document));
    EXPECT_FALSE(ParseCommandDocument(L"", document));
}

ProductConfig Keys() {
    ProductConfig config;
    config.updateRegPreset = L"Software\\Maker\\Products";
    config.updateRegPreset2 = L"Software\\Maker\\Products2";
    config.updateRegSettings = L"Software\\Maker\\Tavrel";
    config.updateServers = L"updates.maker.example, mirror.maker.example:8080";
    return config;
}

TEST(CommandRules, RegistryKeysOnlyInsideTheProductKeys) {
    const struct {
        const wchar_t* key;
        bool accepted;
        HKEY root;
    } cases[] = {
        {L"HKLM\\Software\\Maker\\Products", true, HKEY_LOCAL_MACHINE},
        {L"hkey_local_machine\\software\\maker\\products\\Velsprit", true, HKEY_LOCAL_MACHINE},
        {L"HKLM\\Software\\Maker\\Products2\\A\\B", true, HKEY_LOCAL_MACHINE},
        {L"HKCU\\Software\\Maker\\Tavrel", true, HKEY_CURRENT_USER},
        {L"HKEY_CURRENT_USER\\Software\\Maker\\Tavrel\\Sub", true, HKEY_CURRENT_USER},
        // the wrong root for a product key
        {L"HKCU\\Software\\Maker\\Products", false, nullptr},
        {L"HKLM\\Software\\Maker\\Tavrel", false, nullptr},
        {L"HKCR\\Software\\Maker\\Products", false, nullptr},
        // elsewhere
        {L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", false, nullptr},
        {L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", false, nullptr},
        {L"HKLM\\Software\\Maker\\ProductsEvil", false, nullptr},
        {L"HKLM\\Software\\Maker", false, nullptr},
        // malformed
        {L"HKLM\\Software\\Maker\\Products\\..\\..\\Run", false, nullptr},
        {L"HKLM\\Software\\Maker\\Products\\\\X", false, nullptr},
        {L"HKLM\\Software\\Maker\\Products\\", false, nullptr},
        {L"HKLM", false, nullptr},
        {L"HKXX\\Software\\Maker\\Products", false, nullptr},
        {L"Software\\Maker\\Products", false, nullptr},
    };
    const ProductConfig config = Keys();
    for (const auto& c : cases) {
        RegistryTarget target;
        EXPECT_EQ(ResolveCommandKey(c.key, config, target), c.accepted) << c.key;
        if (c.accepted) {
            EXPECT_EQ(target.root, c.root) << c.key;
        }
    }
    // A configuration without product keys accepts nothing.
    RegistryTarget target;
    EXPECT_FALSE(ResolveCommandKey(L"HKCU\\Software", ProductConfig(), target));
    EXPECT_FALSE(ResolveCommandKey(L"HKCU\\x", ProductConfig(), target));
}

TEST(CommandRules, OnlyExistingProgramsInsideTheAllowedFolders) {
    TempDir dir;
    const std::wstring folder = dir / L"Programs";
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"\\Tool").c_str(), nullptr);
    for (const wchar_t* name : {L"\\Tool\\probe.exe", L"\\Tool\\readme.txt", L"\\Tool\\run.bat"})
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + name, "x"));
    ASSERT_TRUE(testsupport::WriteFileBytes(dir / L"outside.exe", "x"));
    CreateDirectoryW((folder + L"\\dir.exe").c_str(), nullptr);
    const std::vector<std::wstring> folders = {folder};
    const struct {
        std::wstring path;
        bool accepted;
    } cases[] = {
        {folder + L"\\Tool\\probe.exe", true},
        {folder + L"\\Tool\\PROBE.EXE", true},
        {folder + L"\\Tool\\readme.txt", false},
        {folder + L"\\Tool\\run.bat", false},
        {folder + L"\\Tool\\missing.exe", false},
        {folder + L"\\dir.exe", false},
        {dir / L"outside.exe", false},
        {folder + L"\\Tool\\..\\..\\outside.exe", false},
        {folder + L"\\Tool\\probe.exe -evil", false},
        {L"\"" + folder + L"\\Tool\\probe.exe\"", false},
        {folder + L"\\Tool\\probe.exe\" -evil", false},
        {L"http://evil.example/probe.exe", false},
        {L"\\\\server\\share\\probe.exe", false},
        {L"probe.exe", false},
        {folder + L"\\Tool/probe.exe", false},
        {folder + L"\\Tool\\%TEMP%\\probe.exe", false},
        {folder, false},
        {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsLaunchableProgram(c.path, folders), c.accepted) << c.path;
    // A folder whose name only begins like an allowed one is outside it.
    EXPECT_FALSE(IsLaunchableProgram(folder + L"\\Tool\\probe.exe", {folder + L"\\To"}));
    EXPECT_TRUE(IsLaunchableProgram(folder + L"\\Tool\\probe.exe", {folder + L"\\"}));
    EXPECT_FALSE(ProgramFilesFolders().empty());
}

TEST(CommandRules, DownloadsOnlyFromTheMakersServers) {
    std::vector<NewProduct> downloads = {
        {L"A", L"", L"updates.maker.example", L"/a", L"", L"1"},
        {L"B", L"", L"evil.example", L"/b", L"", L"1"},
        {L"C", L"", L" MIRROR.maker.example:8080 ", L"/c", L"", L"1"},
        {L"D", L"", L"mirror.maker.example", L"/d", L"", L"1"},  // listed with its port only
        {L"E", L"", L"", L"/e", L"", L"1"},
    };
    const std::vector<NewProduct> accepted = AcceptedDownloads(downloads, Keys());
    ASSERT_EQ(accepted.size(), 2u);
    EXPECT_EQ(accepted[0].appName, L"A");
    EXPECT_EQ(accepted[1].appName, L"C");
    EXPECT_TRUE(AcceptedDownloads(downloads, ProductConfig()).empty());
}

TEST(CommandRules, MessagesArePlainAndBounded) {
    EXPECT_EQ(PlainMessageText(L"Line 1\r\nLine\t2"), L"Line 1\r\nLine\t2");
    EXPECT_EQ(PlainMessageText(std::wstring(L"a\x0001\x001b[31mb\x007f\x0085") + L"c"), L"a[31mbc");
    EXPECT_EQ(PlainMessageText(std::wstring(5000, L'x')).size(), kMaxMessageChars);
}

TEST(ServerAddress, Forms) {
    const struct {
        const wchar_t* text;
        bool valid;
        const wchar_t* host;
        unsigned short port;
        bool secure;
    } cases[] = {
        {L"promo.maker.example", true, L"promo.maker.example", 80, false},
        {L" 127.0.0.1:8080 ", true, L"127.0.0.1", 8080, false},
        {L"https://secure.maker.example", true, L"secure.maker.example", 443, true},
        {L"HTTPS://secure.maker.example:8443", true, L"secure.maker.example", 8443, true},
        {L"http://plain.example", false, L"", 0, false},
        {L"ftp://x", false, L"", 0, false},
        {L"host/path", false, L"", 0, false},
        {L"host:0", false, L"", 0, false},
        {L"host:65536", false, L"", 0, false},
        {L"host:8o", false, L"", 0, false},
        {L"user@host", false, L"", 0, false},
        {L"https://", false, L"", 0, false},
        {L"", false, L"", 0, false},
    };
    for (const auto& c : cases) {
        ServerAddress server;
        ASSERT_EQ(ParseServerAddress(c.text, server), c.valid) << c.text;
        if (!c.valid) continue;
        EXPECT_EQ(server.host, c.host);
        EXPECT_EQ(server.port, c.port);
        EXPECT_EQ(server.secure, c.secure);
    }
    EXPECT_EQ(SplitServerList(L" a , ,b,"), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST(CommandRules, LinkIdentifiersStayOnePathSegment) {
    EXPECT_EQ(EscapePathSegment(L"abc-12_3.x~"), L"abc-12_3.x~");
    EXPECT_EQ(EscapePathSegment(L"../../admin?x=1 #"), L"..%2F..%2Fadmin%3Fx%3D1%20%23");
    EXPECT_EQ(EscapePathSegment(L".."), L"%2E%2E");
    EXPECT_EQ(EscapePathSegment(L"\x00fc"), L"%C3%BC");
    EXPECT_TRUE(IsLinkCommandLine(L"Quillet3URL:/linkid:x"));
    EXPECT_FALSE(IsLinkCommandLine(L" quillet3url"));
}

}  // namespace
