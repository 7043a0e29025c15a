#pragma once
#include <windows.h>

#include <string>

// The install, update and uninstall report: one form-encoded HTTP POST to
// the maker's report server. Values that come from the skin are passed in.

struct SurveyProductInfo {
    std::wstring companyName;  // skin string company_name
    std::wstring appName;      // skin string app_name
    int pid = 0;               // skin integer pid
    std::wstring vid;          // skin integer vid in decimal, empty when missing
    std::wstring cpid;         // skin integer cpid in decimal, empty when missing
    std::wstring langId;       // skin string lang_id
    std::wstring version;      // skin string app_version
};

// REG_DWORD options under HKLM "SOFTWARE\<company>\<app>"; missing ones are 0.
struct InstallOptions {
    DWORD desktop = 0;
    DWORD login = 0;
    DWORD quick = 0;
    DWORD updates = 0;
    DWORD silent = 0;
};

class CSurveyReport {
public:
    CSurveyReport(const SurveyProductInfo& info, std::wstring installDate, std::wstring partnerSourceId);

    // "action=...&actionid=...&PID=...": values inserted as they are.
    std::wstring BuildBody(const std::wstring& action, const InstallOptions& options) const;

    const std::wstring& CompanyName() const { return m_companyName; }
    const std::wstring& AppName() const { return m_appName; }

private:
    std::wstring m_companyName;
    std::wstring m_appName;
    int m_pid;
    std::wstring m_vid;
    std::wstring m_cpid;
    std::wstring m_langId;
    std::wstring m_version;
    std::wstring m_installDate;
    std::wstring m_partnerSourceId;
};

// "1" install, "3" update, "2" uninstall; the action is compared without
// regard to case and anything unknown counts as install.
const wchar_t* ReportActionId(const std::wstring& action);
// "uninstall"; else "update" when Silent is exactly 1; else "install".
const wchar_t* ChooseReportAction(bool uninstall, DWORD silent);

// "%Y-%m-%d %H:%M:%S" in local time of a FILETIME count (UTC).
std::wstring FormatInstallDate(ULONGLONG fileTime);
// The InstallTime of HKLM's product key formatted, or empty.
std::wstring ReadInstallDate(const std::wstring& company, const std::wstring& app);
// KOVNET_SID of HKCU's product key, or empty.
std::wstring ReadPartnerSourceId(const std::wstring& company, const std::wstring& app);
InstallOptions ReadInstallOptions(const std::wstring& company, const std::wstring& app);

// Address of the report server, "host" or "host:port" (port 80 when none).
struct ReportServer {
    std::wstring host;
    unsigned short port = 80;
};
// False for an empty host or a port that is not a number from 1 to 65535.
bool ParseReportServer(const std::wstring& text, ReportServer& server);

// The body as text in the ANSI code page, cut to its first 2048 bytes.
std::string ReportBodyBytes(const std::wstring& body);

// Limits that keep a refusing, silent or slow server from holding the
// one-shot command: connect, send and each receive, plus the whole answer.
struct PostLimits {
    DWORD connectMs = 10000;
    DWORD sendMs = 10000;
    DWORD receiveMs = 10000;
    DWORD answerMs = 20000;          // time for reading the whole answer
    size_t maxAnswerBytes = 1 << 20; // answer text kept at most
};

// POSTs the body to "index.php" on the server. True only for status 200;
// the answer text is then returned when asked for.
bool PostSurveyReport(const ReportServer& server, const std::wstring& body, const PostLimits& limits = {},
                      std::wstring* answer = nullptr);

// The -report (uninstall false) and -uninstall (true) commands: gathers the
// registry values, builds the body and sends it. The result is only for tests.
bool SendSurveyReport(const SurveyProductInfo& info, const std::wstring& serverAddress, bool uninstall,
                      const PostLimits& limits = {});
