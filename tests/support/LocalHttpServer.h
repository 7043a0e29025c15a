#pragma once
#include <windows.h>

#include <cstdint>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A tiny HTTP server on 127.0.0.1 (a free port) that records every request
// exactly as it arrived and answers it as told: with a status and a body,
// not at all (holding the connection until the server stops), or by closing
// the connection at once. Connections are served one at a time.
class LocalHttpServer {
public:
    enum class Mode { Answer, Hang, Close };

    explicit LocalHttpServer(Mode mode = Mode::Answer, int status = 200, std::string body = "OK");

    // An answer chosen per request: its status and body, sent after a
    // delay, dripped a byte at a time with a pause between bytes, or cut
    // off after some bytes of the body (the head still announces the whole
    // length).
    struct Reply {
        int status = 200;
        std::string body;
        DWORD delayMs = 0;
        DWORD dripMs = 0;
        size_t cutAfter = ~size_t(0);
    };
    using Handler = std::function<Reply(const std::string& request)>;
    explicit LocalHttpServer(Handler handler);

    // The request line's path ("POST /x HTTP/1.1" gives "/x").
    static std::string Path(const std::string& request);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool started() const { return m_port != 0; }
    unsigned short port() const { return m_port; }
    std::wstring address() const;  // "127.0.0.1:<port>"

    std::vector<std::string> requests() const;
    // Waits until at least count requests have arrived; false on timeout.
    bool WaitForRequests(size_t count, DWORD timeoutMs) const;

    // Splits a recorded request into its head (up to the blank line) and body.
    static std::string Head(const std::string& request);
    static std::string Body(const std::string& request);

private:
    void Serve();
    void Handle(uintptr_t client);  // a SOCKET; winsock2.h stays out of this header

    Mode m_mode;
    Handler m_handler;
    int m_status;
    std::string m_answer;
    uintptr_t m_listener = ~uintptr_t(0);
    unsigned short m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// A port on 127.0.0.1 where nothing listens (bound once, then released).
unsigned short UnusedLocalPort();

}  // namespace testsupport
