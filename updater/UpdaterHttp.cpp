#include "updater/UpdaterHttp.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base/UniqueInternet.h"

namespace {

// Each blocking WinINet call may take at most what is left of the whole.
void LimitCalls(HINTERNET handle, DWORD ms) {
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                         INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                         INTERNET_OPTION_DATA_RECEIVE_TIMEOUT})
        InternetSetOptionW(handle, option, &ms, sizeof(ms));
}

// Closes the session when the exchange outlasts its time: WinINet then ends
// whatever call blocks on it (a read that waits for a full buffer from a
// server that drips, a server that never answers). Dismissed when the
// exchange ends first; afterwards Fired() tells whether the handles are
// already closed.
class Watchdog {
public:
    Watchdog(HINTERNET session, DWORD ms)
        : m_thread([this, session, ms] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_dismissed; })) {
                  m_fired = true;
                  InternetCloseHandle(session);
              }
          }) {}
    ~Watchdog() { Dismiss(); }
    void Dismiss() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_dismissed = true;
        }
        m_done.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    bool Fired() const { return m_fired; }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_dismissed = false;
    bool m_fired = false;
    std::thread m_thread;
};

bool Exchange(HINTERNET session, const UpdaterPost& post, const UpdaterPostLimits& limits, DWORD started,
              UpdaterAnswer& answer, std::vector<UniqueInternet>& handles);

}  // namespace

bool PostToServer(const UpdaterPost& post, const UpdaterPostLimits& limits, UpdaterAnswer& answer) {
    answer = UpdaterAnswer();
    const DWORD started = GetTickCount();
    const bool proxied = !post.proxy.empty();
    UniqueInternet session(InternetOpenW(post.agent.c_str(),
                                         proxied ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_PRECONFIG,
                                         proxied ? post.proxy.c_str() : nullptr, nullptr, 0));
    if (!session) return false;
    std::vector<UniqueInternet> handles;  // connection and request
    handles.reserve(2);
    bool ok = false;
    {
        Watchdog watchdog(session.get(), limits.totalMs);
        ok = Exchange(session.get(), post, limits, started, answer, handles);
        watchdog.Dismiss();
        if (watchdog.Fired()) {
            // Closing the session closed its children too.
            for (auto& handle : handles) (void)handle.release();
            (void)session.release();
            ok = false;
        }
    }
    if (!ok) answer.bytes.clear();
    return ok;
}

namespace {

bool Exchange(HINTERNET session, const UpdaterPost& post, const UpdaterPostLimits& limits, DWORD started,
              UpdaterAnswer& answer, std::vector<UniqueInternet>& handles) {
    auto left = [&]() -> DWORD {
        const DWORD spent = GetTickCount() - started;
        return spent >= limits.totalMs ? 0 : limits.totalMs - spent;
    };
    LimitCalls(session, limits.totalMs);
    handles.emplace_back(InternetConnectW(session, post.server.host.c_str(), post.server.port, nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, INTERNET_FLAG_NO_AUTO_REDIRECT, 0));
    if (!handles.back()) return false;
    HINTERNET connection = handles.back().get();
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE |
                  INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_PRAGMA_NOCACHE;
    if (post.server.secure) flags |= INTERNET_FLAG_SECURE;
    handles.emplace_back(
        HttpOpenRequestW(connection, L"POST", post.path.c_str(), nullptr, nullptr, nullptr, flags, 0));
    if (!handles.back()) return false;
    HINTERNET request = handles.back().get();
    LimitCalls(request, left());
    if (!HttpAddRequestHeadersW(request, L"Content-Type:application/x-www-form-urlencoded", ~0u,
                                HTTP_ADDREQ_FLAG_ADD_IF_NEW))
        return false;
    std::string body = post.body;
    if (!HttpSendRequestW(request, nullptr, 0, body.empty() ? nullptr : &body[0],
                          static_cast<DWORD>(body.size())))
        return false;
    DWORD status = 0, size = sizeof(status);
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return false;
    answer.status = status;
    if (status != 200) return false;

    std::vector<char> piece(2048);
    for (;;) {
        const DWORD remaining = left();
        if (remaining == 0) return false;
        LimitCalls(request, remaining);
        // Only what has arrived is read, so a server that drips its answer
        // is looked at between its bytes (a read of a whole piece would wait
        // for the piece).
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request, &available, 0, 0)) return false;
        if (available == 0) break;
        DWORD read = 0;
        const DWORD want = available < piece.size() ? available : static_cast<DWORD>(piece.size());
        if (!InternetReadFile(request, piece.data(), want, &read)) return false;
        if (read == 0) break;
        if (answer.bytes.size() + read > limits.maxAnswerBytes) return false;
        answer.bytes.append(piece.data(), read);
    }
    // The whole answer must have arrived: a connection that closes early is
    // a truncated answer, not a short one.
    wchar_t lengthText[32] = {};
    DWORD lengthSize = sizeof(lengthText);
    if (HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, lengthText, &lengthSize, nullptr) &&
        wcstoul(lengthText, nullptr, 10) != answer.bytes.size())
        return false;
    return true;
}

}  // namespace
