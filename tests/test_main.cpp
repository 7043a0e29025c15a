#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The exit code of a run in which every test that ran passed but some were
// skipped. CTest reports the program as skipped (SKIP_RETURN_CODE), so a
// safety test that skips on some platform is noticed instead of passing
// silently.
constexpr int kSomeSkipped = 77;

// A test running this long is named in the output, so that a test that hangs
// until a time limit stops the program is known by name.
constexpr std::chrono::seconds kLongRunning{30};

// The name of the running test, for the crash handler (which may run on any
// thread) and the watchdog.
std::mutex g_runningLock;
std::string g_running;

// Names the running test when the program crashes, then lets the platform
// report the fault and end the program as usual.
LONG WINAPI NameTheCrashedTest(EXCEPTION_POINTERS* exception) {
    std::printf("[  CRASHED ] %s: exception 0x%08lX at %p\n", g_running.empty() ? "(no test)" : g_running.c_str(),
                static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
                exception->ExceptionRecord->ExceptionAddress);
    std::fflush(stdout);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Keeps the running test's name; names a test that runs long; in brief mode
// (as CTest runs the tests) names every skipped test with its reason at the
// end of the run, which the brief output leaves out.
class RunReporter : public testing::EmptyTestEventListener {
public:
    explicit RunReporter(bool listSkipped) : m_listSkipped(listSkipped), m_watchdog([this] { Watch(); }) {}
    ~RunReporter() override { StopWatching(); }

    void OnTestStart(const testing::TestInfo& test) override {
        m_reason.clear();
        std::lock_guard<std::mutex> running(g_runningLock);
        g_running = std::string(test.test_suite_name()) + "." + test.name();
        m_started = std::chrono::steady_clock::now();
        m_reported = false;
    }
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (result.skipped() && result.message()) m_reason = result.message();
    }
    void OnTestEnd(const testing::TestInfo& test) override {
        {
            std::lock_guard<std::mutex> running(g_runningLock);
            g_running.clear();
        }
        if (!test.result()->Skipped()) return;
        std::string line = std::string(test.test_suite_name()) + "." + test.name();
        if (!m_reason.empty()) line += ": " + m_reason;
        m_skipped.push_back(line);
    }
    void OnTestProgramEnd(const testing::UnitTest&) override {
        StopWatching();
        if (!m_listSkipped) return;
        for (const std::string& line : m_skipped) std::printf("[  SKIPPED ] %s\n", line.c_str());
        std::fflush(stdout);
    }

private:
    // The watchdog takes m_lock, then g_runningLock; the test events take
    // only g_runningLock.
    void Watch() {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::seconds(1));
            if (m_stop) break;
            std::lock_guard<std::mutex> running(g_runningLock);
            if (m_reported || g_running.empty()) continue;
            if (std::chrono::steady_clock::now() - m_started < kLongRunning) continue;
            std::printf("[ RUNNING  ] %s for %lld s so far\n", g_running.c_str(),
                        static_cast<long long>(kLongRunning.count()));
            std::fflush(stdout);
            m_reported = true;
        }
    }
    void StopWatching() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_watchdog.joinable()) m_watchdog.join();
    }

    const bool m_listSkipped;
    std::string m_reason;
    std::vector<std::string> m_skipped;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;                              // under m_lock
    bool m_reported = false;                          // under g_runningLock
    std::chrono::steady_clock::time_point m_started;  // under g_runningLock
    std::thread m_watchdog;  // last: starts once the members it uses exist
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    SetUnhandledExceptionFilter(NameTheCrashedTest);
    testing::UnitTest::GetInstance()->listeners().Append(new RunReporter(GTEST_FLAG_GET(brief)));
    const int result = RUN_ALL_TESTS();
    if (result == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0) return kSomeSkipped;
    return result;
}
