// The report's HTTP POST through WinINet.
#include <cwctype>
#include <string>
#include <vector>

#include "app/SurveyReport.h"
#include "base/PortNumber.h"
#include "base/UniqueInternet.h"

namespace {

const size_t kBodyLimit = 2048;
const DWORD kPiece = 2048;

std::wstring Trim(const std::wstring& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::iswspace(text[begin])) ++begin;
    while (end > begin && std::iswspace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

void SetTimeouts(HINTERNET handle, const PostLimits& limits) {
    DWORD connect = limits.connectMs, send = limits.sendMs, receive = limits.receiveMs;
    InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof(connect));
    InternetSetOptionW(handle, INTERNET_OPTION_SEND_TIMEOUT, &send, sizeof(send));
    InternetSetOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof(receive));
}

std::wstring FromAnsi(const std::string& bytes) {
    if (bytes.empty()) return L"";
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0) return L"";
    std::wstring text(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], length);
    return text;
}

}  // namespace

bool ParseReportServer(const std::wstring& text, ReportServer& server) {
    const std::wstring address = Trim(text);
    const size_t colon = address.rfind(L':');
    ReportServer parsed;
    parsed.host = address.substr(0, colon);
    if (colon != std::wstring::npos) {
        if (!ParsePortNumber(address.substr(colon + 1), parsed.port)) return false;
    }
    if (parsed.host.empty()) return false;
    server = parsed;
    return true;
}

std::string ReportBodyBytes(const std::wstring& body) {
    if (body.empty()) return std::string();
    const int length = WideCharToMultiByte(CP_ACP, 0, body.data(), static_cast<int>(body.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string bytes(length, '\0');
    WideCharToMultiByte(CP_ACP, 0, body.data(), static_cast<int>(body.size()), &bytes[0], length, nullptr, nullptr);
    if (bytes.size() > kBodyLimit) bytes.resize(kBodyLimit);
    return bytes;
}

bool PostSurveyReport(const ReportServer& server, const std::wstring& body, const PostLimits& limits,
                      std::wstring* answer) {
    UniqueInternet session(
        InternetOpenW(L"SurveyRequest", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_NO_CACHE_WRITE));
    if (!session) return false;
    SetTimeouts(session.get(), limits);
    UniqueInternet connection(InternetConnectW(session.get(), server.host.c_str(), server.port, nullptr, nullptr,
                                               INTERNET_SERVICE_HTTP, INTERNET_FLAG_NO_AUTO_REDIRECT, 0));
    if (!connection) return false;
    // No automatic redirects on the request either: the report goes to the
    // configured server and nowhere else.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE |
                        INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT;
    UniqueInternet request(
        HttpOpenRequestW(connection.get(), L"POST", L"index.php", nullptr, nullptr, nullptr, flags, 0));
    if (!request) return false;
    SetTimeouts(request.get(), limits);
    if (!HttpAddRequestHeadersW(request.get(), L"Content-Type:application/x-www-form-urlencoded", ~0u,
                                HTTP_ADDREQ_FLAG_ADD))
        return false;
    std::string bytes = ReportBodyBytes(body);
    if (!HttpSendRequestW(request.get(), nullptr, 0, bytes.empty() ? nullptr : &bytes[0],
                          static_cast<DWORD>(bytes.size())))
        return false;

    DWORD status = 0, size = sizeof(status);
    if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
        status != 200)
        return false;

    // Read in pieces until one comes back short. A server that trickles its
    // answer or sends without end is cut off by time and by size.
    std::string text;
    const DWORD started = GetTickCount();
    std::vector<char> piece(kPiece);
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(request.get(), piece.data(), kPiece, &read)) break;
        text.append(piece.data(), read);
        if (read < kPiece || text.size() >= limits.maxAnswerBytes ||
            GetTickCount() - started >= limits.answerMs)
            break;
    }
    if (text.size() > limits.maxAnswerBytes) text.resize(limits.maxAnswerBytes);
    if (answer) *answer = FromAnsi(text);
    return true;
}
