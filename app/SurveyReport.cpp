#include "app/SurveyReport.h"

#include <cwchar>
#include <utility>

#include "app/InstallInfo.h"
#include "app/Registry.h"
#include "base/UniqueResource.h"

CSurveyReport::CSurveyReport(const SurveyProductInfo& info, std::wstring installDate, std::wstring partnerSourceId)
    : m_companyName(info.companyName),
      m_appName(info.appName),
      m_pid(info.pid),
      m_vid(info.vid),
      m_cpid(info.cpid),
      m_langId(info.langId),
      m_version(info.version),
      m_installDate(std::move(installDate)),
      m_partnerSourceId(std::move(partnerSourceId)) {}

std::wstring CSurveyReport::BuildBody(const std::wstring& action, const InstallOptions& options) const {
    auto flag = [](DWORD value) { return std::wstring(value ? L"TRUE" : L"FALSE"); };
    const std::pair<const wchar_t*, std::wstring> pairs[] = {
        {L"action", action},
        {L"actionid", ReportActionId(action)},
        {L"PID", std::to_wstring(m_pid)},
        {L"CPID", m_cpid},
        {L"VID", m_vid},
        {L"LID", m_langId},
        {L"Version", m_version},
        {L"InstallDate", m_installDate},
        {L"Desktop", flag(options.desktop)},
        {L"Login", flag(options.login)},
        {L"Quick", flag(options.quick)},
        {L"Updates", flag(options.updates)},
        {L"KOVNET_SID", m_partnerSourceId},
    };
    std::wstring body;
    for (const auto& pair : pairs) {
        if (!body.empty()) body += L'&';
        body += pair.first;
        body += L'=';
        body += pair.second;
    }
    return body;
}

const wchar_t* ReportActionId(const std::wstring& action) {
    if (_wcsicmp(action.c_str(), L"uninstall") == 0) return L"2";
    if (_wcsicmp(action.c_str(), L"update") == 0) return L"3";
    return L"1";
}

const wchar_t* ChooseReportAction(bool uninstall, DWORD silent) {
    if (uninstall) return L"uninstall";
    return silent == 1 ? L"update" : L"install";
}

std::wstring FormatInstallDate(ULONGLONG fileTime) {
    // Whole seconds, as the report has no finer unit.
    const ULONGLONG seconds = fileTime / 10000000ull;
    ULARGE_INTEGER whole;
    whole.QuadPart = seconds * 10000000ull;
    FILETIME utc = {whole.LowPart, whole.HighPart};
    SYSTEMTIME utcTime, localTime;
    if (!FileTimeToSystemTime(&utc, &utcTime) || !SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &localTime))
        return L"";
    wchar_t text[32];
    std::swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u:%02u", localTime.wYear, localTime.wMonth, localTime.wDay,
                  localTime.wHour, localTime.wMinute, localTime.wSecond);
    return text;
}

namespace {

DWORD ReadDword(HKEY key, const wchar_t* name) {
    DWORD value = 0, type = 0, size = sizeof(value);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return 0;
    return value;
}

}  // namespace

std::wstring ReadInstallDate(const std::wstring& company, const std::wstring& app) {
    const std::optional<ULONGLONG> installTime = ReadInstallTime(company, app);
    return installTime ? FormatInstallDate(*installTime) : L"";
}

std::wstring ReadPartnerSourceId(const std::wstring& company, const std::wstring& app) {
    const std::wstring productKey = ProductKeyPath(company, app);
    return productKey.empty() ? std::wstring() : ReadRegText(HKEY_CURRENT_USER, productKey, L"KOVNET_SID");
}

InstallOptions ReadInstallOptions(const std::wstring& company, const std::wstring& app) {
    InstallOptions options;
    UniqueHKey key;
    const std::wstring productKey = ProductKeyPath(company, app);
    if (productKey.empty() ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, productKey.c_str(), 0, KEY_READ | KEY_WRITE, key.put()) != ERROR_SUCCESS)
        return options;
    options.desktop = ReadDword(key.get(), L"Desktop");
    options.login = ReadDword(key.get(), L"Login");
    options.quick = ReadDword(key.get(), L"Quick");
    options.updates = ReadDword(key.get(), L"Updates");
    options.silent = ReadDword(key.get(), L"Silent");
    return options;
}

bool SendSurveyReport(const SurveyProductInfo& info, const std::wstring& serverAddress, bool uninstall,
                      const PostLimits& limits) {
    const CSurveyReport report(info, ReadInstallDate(info.companyName, info.appName),
                               ReadPartnerSourceId(info.companyName, info.appName));
    const InstallOptions options = ReadInstallOptions(info.companyName, info.appName);
    const std::wstring body = report.BuildBody(ChooseReportAction(uninstall, options.silent), options);
    ReportServer server;
    if (!ParseReportServer(serverAddress, server)) return false;
    return PostSurveyReport(server, body, limits);
}
