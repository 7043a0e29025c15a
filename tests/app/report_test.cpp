// The install, update and uninstall report: body, registry values and the
// real HTTP exchange with a server on 127.0.0.1.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "app/SurveyReport.h"
#include "support/LocalHttpServer.h"

using testsupport::LocalHttpServer;

namespace {

SurveyProductInfo Product(const std::wstring& company) {
    SurveyProductInfo info;
    info.companyName = company;
    info.appName = L"Velsprit";
    info.pid = 1234;
    info.vid = L"7";
    info.cpid = L"-3";
    info.langId = L"en us";
    info.version = L"2.1.0";
    return info;
}

// A product key pair in the prefix's registry, removed afterwards.
class ReportRegistry : public testing::Test {
protected:
    void SetUp() override {
        wchar_t name[64];
        swprintf(name, 64, L"VsTestCo%08lX", GetTickCount());
        m_company = name;
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\" + m_company).c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + m_company).c_str());
    }

    std::wstring Key() const { return L"Software\\" + m_company + L"\\Velsprit"; }

    void Set(HKEY root, const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(root, Key().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void SetDword(const wchar_t* name, DWORD value) { Set(HKEY_LOCAL_MACHINE, name, REG_DWORD, &value, 4); }

    // Sends the report to a fresh local server and returns the request.
    std::string SendAndCapture(bool uninstall) {
        LocalHttpServer server;
        EXPECT_TRUE(server.started());
        EXPECT_TRUE(SendSurveyReport(Product(m_company), server.address(), uninstall));
        const auto requests = server.requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? std::string() : requests[0];
    }

    std::wstring m_company;
};

std::string LocalText(time_t t) {
    char text[32];
    strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", localtime(&t));
    return text;
}

const ULONGLONG kUnixEpochAsFileTime = 116444736000000000ull;

}  // namespace

TEST(ReportBody, PairsInOrderWithValuesAsTheyAre) {
    const CSurveyReport report(Product(L"Co"), L"2016-03-01 13:00:00", L"77");
    InstallOptions options;
    options.desktop = 1;
    options.updates = 5;
    EXPECT_EQ(report.BuildBody(L"install", options),
              L"action=install&actionid=1&PID=1234&CPID=-3&VID=7&LID=en us&Version=2.1.0"
              L"&InstallDate=2016-03-01 13:00:00&Desktop=TRUE&Login=FALSE&Quick=FALSE&Updates=TRUE&KOVNET_SID=77");
    const CSurveyReport bare(SurveyProductInfo{}, L"", L"");
    EXPECT_EQ(bare.BuildBody(L"uninstall", InstallOptions{}),
              L"action=uninstall&actionid=2&PID=0&CPID=&VID=&LID=&Version=&InstallDate=&Desktop=FALSE"
              L"&Login=FALSE&Quick=FALSE&Updates=FALSE&KOVNET_SID=");
}

TEST(ReportBody, ActionAndItsNumber) {
    const struct {
        bool uninstall;
        DWORD silent;
        const wchar_t* action;
    } choices[] = {{false, 0, L"install"}, {false, 1, L"update"}, {false, 2, L"install"}, {true, 1, L"uninstall"}};
    for (const auto& c : choices) EXPECT_STREQ(ChooseReportAction(c.uninstall, c.silent), c.action);

    const struct {
        const wchar_t* action;
        const wchar_t* id;
    } ids[] = {{L"install", L"1"}, {L"UPDATE", L"3"}, {L"Uninstall", L"2"}, {L"", L"1"}, {L"updates", L"1"}};
    for (const auto& c : ids) EXPECT_STREQ(ReportActionId(c.action), c.id) << c.action;
}

TEST(ReportBody, InstallDateIsLocalTime) {
    const time_t noonUtc = 1456833600;  // 2016-03-01 12:00:00 UTC
    const std::string expected = LocalText(noonUtc);
    EXPECT_EQ(FormatInstallDate(kUnixEpochAsFileTime + noonUtc * 10000000ull + 9999999),
              std::wstring(expected.begin(), expected.end()));
    EXPECT_EQ(FormatInstallDate(~0ull), L"");
}

TEST(ReportBody, ServerAddress) {
    const struct {
        const wchar_t* text;
        bool ok;
        const wchar_t* host;
        unsigned short port;
    } cases[] = {
        {L"reports.example", true, L"reports.example", 80},
        {L"127.0.0.1:8080", true, L"127.0.0.1", 8080},
        {L" 127.0.0.1:1 ", true, L"127.0.0.1", 1},
        {L"", false, L"", 0},
        {L":80", false, L"", 0},
        {L"host:", false, L"", 0},
        {L"host:0", false, L"", 0},
        {L"host:65536", false, L"", 0},
        {L"host:12a", false, L"", 0},
    };
    for (const auto& c : cases) {
        ReportServer server;
        EXPECT_EQ(ParseReportServer(c.text, server), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(server.host, c.host);
        EXPECT_EQ(server.port, c.port);
    }
}

TEST(ReportBody, LongBodyIsCutTo2048Bytes) {
    EXPECT_EQ(ReportBodyBytes(std::wstring(3000, L'x')).size(), 2048u);
    EXPECT_EQ(ReportBodyBytes(L"a=b c"), "a=b c");
}

TEST_F(ReportRegistry, RequestCarriesTheRegistryValues) {
    const time_t noonUtc = 1456833600;
    const ULONGLONG installTime = kUnixEpochAsFileTime + noonUtc * 10000000ull;
    Set(HKEY_LOCAL_MACHINE, L"InstallTime", REG_QWORD, &installTime, 8);
    const wchar_t sid[] = L"4711";
    Set(HKEY_CURRENT_USER, L"KOVNET_SID", REG_SZ, sid, sizeof(sid));
    SetDword(L"Desktop", 1);
    SetDword(L"Quick", 2);
    Set(HKEY_LOCAL_MACHINE, L"Login", REG_SZ, L"1", 4);  // not a number: counts as 0
    SetDword(L"Silent", 1);

    const std::string request = SendAndCapture(false);
    const std::string head = LocalHttpServer::Head(request);
    EXPECT_EQ(head.rfind("POST /index.php HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("User-Agent: SurveyRequest\r\n"), std::string::npos) << head;
    // The client library writes the header it is given in its own spelling.
    EXPECT_NE(head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << head;
    EXPECT_EQ(LocalHttpServer::Body(request),
              "action=update&actionid=3&PID=1234&CPID=-3&VID=7&LID=en us&Version=2.1.0&InstallDate=" +
                  LocalText(noonUtc) + "&Desktop=TRUE&Login=FALSE&Quick=TRUE&Updates=FALSE&KOVNET_SID=4711");
}

TEST_F(ReportRegistry, ActionFollowsSilentAndUninstall) {
    SetDword(L"Silent", 2);
    EXPECT_EQ(LocalHttpServer::Body(SendAndCapture(false)).rfind("action=install&actionid=1&", 0), 0u);
    SetDword(L"Silent", 1);
    const std::string body = LocalHttpServer::Body(SendAndCapture(true));
    EXPECT_EQ(body.rfind("action=uninstall&actionid=2&", 0), 0u) << body;
    // No InstallTime: the key is followed directly by the next pair.
    EXPECT_NE(body.find("&InstallDate=&Desktop=FALSE&"), std::string::npos) << body;
    EXPECT_NE(body.find("&KOVNET_SID="), std::string::npos) << body;
}

TEST(ReportHttp, OnlyStatus200Succeeds) {
    LocalHttpServer ok(LocalHttpServer::Mode::Answer, 200, std::string(5000, 'a'));
    ReportServer server;
    ASSERT_TRUE(ParseReportServer(ok.address(), server));
    std::wstring answer;
    EXPECT_TRUE(PostSurveyReport(server, L"action=install", PostLimits{}, &answer));
    EXPECT_EQ(answer, std::wstring(5000, L'a'));

    LocalHttpServer failing(LocalHttpServer::Mode::Answer, 500, "broken");
    ASSERT_TRUE(ParseReportServer(failing.address(), server));
    EXPECT_FALSE(PostSurveyReport(server, L"action=install"));
    EXPECT_EQ(failing.requests().size(), 1u);

    LocalHttpServer redirect(LocalHttpServer::Mode::Answer, 302, "");
    ASSERT_TRUE(ParseReportServer(redirect.address(), server));
    EXPECT_FALSE(PostSurveyReport(server, L"action=install"));
}

TEST(ReportHttp, EndlessAnswerIsCut) {
    LocalHttpServer flood(LocalHttpServer::Mode::Answer, 200, std::string(3 << 20, 'z'));
    ReportServer server;
    ASSERT_TRUE(ParseReportServer(flood.address(), server));
    PostLimits limits;
    limits.maxAnswerBytes = 100000;
    std::wstring answer;
    EXPECT_TRUE(PostSurveyReport(server, L"action=install", limits, &answer));
    EXPECT_EQ(answer.size(), 100000u);
}

TEST(ReportHttp, SilentRefusingOrClosingServersEndPromptly) {
    PostLimits limits;
    limits.connectMs = limits.sendMs = limits.receiveMs = 1500;
    LocalHttpServer hanging(LocalHttpServer::Mode::Hang);
    LocalHttpServer closing(LocalHttpServer::Mode::Close);
    const std::wstring refused = L"127.0.0.1:" + std::to_wstring(testsupport::UnusedLocalPort());
    for (const std::wstring& address : {hanging.address(), closing.address(), refused}) {
        ReportServer server;
        ASSERT_TRUE(ParseReportServer(address, server));
        const DWORD start = GetTickCount();
        EXPECT_FALSE(PostSurveyReport(server, L"action=install", limits)) << address;
        EXPECT_LT(GetTickCount() - start, 10000u) << address;
    }
}
