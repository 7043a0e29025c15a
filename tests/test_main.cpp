#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The exit code of a run in which every test that ran passed but some were
// skipped. CTest reports the program as skipped (SKIP_RETURN_CODE), so a
// safety test that skips on some platform is noticed instead of passing
// silently.
constexpr int kSomeSkipped = 77;

// In brief mode (as CTest runs the tests), names every skipped test with its
// reason at the end of the run; the brief output leaves out their names.
class SkipReporter : public testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (result.skipped() && result.message()) m_reason = result.message();
    }
    void OnTestStart(const testing::TestInfo&) override { m_reason.clear(); }
    void OnTestEnd(const testing::TestInfo& test) override {
        if (!test.result()->Skipped()) return;
        std::string line = std::string(test.test_suite_name()) + "." + test.name();
        if (!m_reason.empty()) line += ": " + m_reason;
        m_skipped.push_back(line);
    }
    void OnTestProgramEnd(const testing::UnitTest&) override {
        for (const std::string& line : m_skipped) std::printf("[  SKIPPED ] %s\n", line.c_str());
        std::fflush(stdout);
    }

private:
    std::string m_reason;
    std::vector<std::string> m_skipped;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(brief)) testing::UnitTest::GetInstance()->listeners().Append(new SkipReporter);
    const int result = RUN_ALL_TESTS();
    if (result == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0) return kSomeSkipped;
    return result;
}
