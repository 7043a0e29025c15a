#include <winsock2.h>

#include "LocalHttpServer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

struct WinsockInit {
    WinsockInit() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};

void EnsureWinsock() { static WinsockInit init; }

SOCKET ListenLocal(unsigned short& port) {
    EnsureWinsock();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return s;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    int len = sizeof(addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(s, 8) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    port = ntohs(addr.sin_port);
    return s;
}

// Waits up to timeoutMs for the socket to become readable.
bool Readable(SOCKET s, int timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &tv) == 1;
}

size_t ContentLength(const std::string& head) {
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

}  // namespace

LocalHttpServer::LocalHttpServer(Mode mode, int status, std::string body)
    : m_mode(mode), m_status(status), m_answer(std::move(body)) {
    m_listener = ListenLocal(m_port);
    if (m_listener == INVALID_SOCKET) {
        m_port = 0;
        return;
    }
    m_thread = std::thread([this] { Serve(); });
}

LocalHttpServer::LocalHttpServer(Handler handler) : LocalHttpServer(Mode::Answer) {
    // The serving thread started above reads the handler only once a
    // request has arrived; set it before any can.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = std::move(handler);
}

std::string LocalHttpServer::Path(const std::string& request) {
    const size_t start = request.find(' ');
    if (start == std::string::npos) return std::string();
    const size_t end = request.find(' ', start + 1);
    return request.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

LocalHttpServer::~LocalHttpServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listener != INVALID_SOCKET) closesocket(m_listener);
}

std::wstring LocalHttpServer::address() const { return L"127.0.0.1:" + std::to_wstring(m_port); }

std::vector<std::string> LocalHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool LocalHttpServer::WaitForRequests(size_t count, DWORD timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_requests.size() >= count; });
}

std::string LocalHttpServer::Head(const std::string& request) {
    const size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? request : request.substr(0, end + 2);
}

std::string LocalHttpServer::Body(const std::string& request) {
    const size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

void LocalHttpServer::Serve() {
    while (!m_stop) {
        if (!Readable(m_listener, 50)) continue;
        const SOCKET client = accept(m_listener, nullptr, nullptr);
        if (client == INVALID_SOCKET) continue;
        Handle(client);
        closesocket(client);
    }
}

void LocalHttpServer::Handle(uintptr_t socketValue) {
    const SOCKET client = static_cast<SOCKET>(socketValue);
    if (m_mode == Mode::Close) return;
    std::string request;
    char buffer[4096];
    // Read the head, then as much body as Content-Length announces; give up
    // after a few seconds of silence.
    for (;;) {
        const size_t headEnd = request.find("\r\n\r\n");
        if (headEnd != std::string::npos && request.size() >= headEnd + 4 + ContentLength(request.substr(0, headEnd + 2)))
            break;
        if (m_stop || !Readable(client, 5000)) break;
        const int got = recv(client, buffer, sizeof(buffer), 0);
        if (got <= 0) break;
        request.append(buffer, got);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
    }
    m_arrived.notify_all();
    if (m_mode == Mode::Hang) {
        while (!m_stop) Sleep(20);
        return;
    }
    Reply answer;
    answer.status = m_status;
    answer.body = m_answer;
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        handler = m_handler;
    }
    if (handler) answer = handler(request);
    for (DWORD waited = 0; waited < answer.delayMs && !m_stop; waited += 20) Sleep(20);
    const std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " Status\r\nContent-Type: text/plain\r\n" +
                             "Content-Length: " + std::to_string(answer.body.size()) +
                             "\r\nConnection: close\r\n\r\n";
    send(client, head.data(), static_cast<int>(head.size()), 0);
    const std::string body = answer.body.substr(0, answer.cutAfter < answer.body.size() ? answer.cutAfter : answer.body.size());
    if (answer.dripMs == 0) {
        send(client, body.data(), static_cast<int>(body.size()), 0);
    } else {
        for (size_t i = 0; i < body.size() && !m_stop; ++i) {
            if (send(client, body.data() + i, 1, 0) != 1) break;
            Sleep(answer.dripMs);
        }
    }
    shutdown(client, SD_SEND);
}

unsigned short UnusedLocalPort() {
    unsigned short port = 0;
    SOCKET s = ListenLocal(port);
    if (s != INVALID_SOCKET) closesocket(s);
    return port;
}

}  // namespace testsupport
