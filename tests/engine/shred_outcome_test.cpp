// What the shredder tells about each file: whether it was overwritten in
// place, and what could not be guaranteed. The platform's facts come through
// the storage-facts seam, so each caveat runs the same code as on Windows;
// hard links and files in use are real.
#include <gtest/gtest.h>

#include <map>

#include "EngineTestSupport.h"
#include "ShredPendingRenames.h"
#include "base/UniqueResource.h"
#include "engine/SecureDelete.h"
#include "engine/ShredderRandom.h"
#include "engine/StorageFacts.h"
#include "engine/TraceEngine.h"
#include "support/TempDir.h"

using enginetest::EngineFiles;
using enginetest::RecorderWindow;
using enginetest::Utf8;
using namespace testsupport;

namespace {

// Facts as a test sets them: attributes by file name on top of the real
// ones, and the volume's answers.
class FakeFacts final : public IStorageFacts {
public:
    DWORD Attributes(const std::wstring& path) override {
        const DWORD real = GetFileAttributesW(path.c_str());
        const auto extra = extraAttributes.find(path.substr(path.rfind(L'\\') + 1));
        return extra == extraAttributes.end() ? real : real | extra->second;
    }
    Tristate KeepsOlderCopies(const std::wstring&) override { return olderCopies; }
    Tristate HasShadowCopies(const std::wstring&) override { return shadowCopies; }

    std::map<std::wstring, DWORD> extraAttributes;
    Tristate olderCopies = Tristate::No;
    Tristate shadowCopies = Tristate::No;
};

std::string Caveats(std::uint32_t caveats) {
    std::string text;
    for (const auto& name : CaveatNames(caveats)) text += (text.empty() ? "" : ",") + Utf8(name);
    return text;
}

TEST(ShredOutcome, EachFileSaysWhatWasDoneAndWhatIsNotGuaranteed) {
    constexpr DWORD kRecallOnDataAccess = 0x00400000;
    struct Case {
        const wchar_t* name;
        DWORD attributes;  // what the platform reports on top of the file's own
        Tristate olderCopies;
        Tristate shadowCopies;
        bool overwritten;
        const char* caveats;
    };
    const Case cases[] = {
        {L"plain.bin", 0, Tristate::No, Tristate::No, true, ""},
        {L"ssd.bin", 0, Tristate::Yes, Tristate::No, true, "solid-state"},
        {L"unknown-disk.bin", 0, Tristate::Unknown, Tristate::Yes, true, "disk-unknown,shadow-copies"},
        {L"compressed.bin", FILE_ATTRIBUTE_COMPRESSED, Tristate::Yes, Tristate::No, false, "compressed"},
        {L"sparse.bin", FILE_ATTRIBUTE_SPARSE_FILE, Tristate::No, Tristate::No, false, "sparse"},
        {L"encrypted.bin", FILE_ATTRIBUTE_ENCRYPTED, Tristate::No, Tristate::Yes, false, "encrypted,shadow-copies"},
        {L"cloud.bin", FILE_ATTRIBUTE_OFFLINE | kRecallOnDataAccess, Tristate::No, Tristate::No, false,
         "cloud-placeholder"},
    };
    TempDir dir;
    CShredderRandom random(7);
    for (const Case& c : cases) {
        const std::wstring path = dir / c.name;
        ASSERT_TRUE(WriteFileBytes(path, std::string(5000, 'x')));
        // Held open for reading and deleting but not writing: opening the
        // file for writing fails, so a file that is not to be written to
        // still goes, and one that is to be written to cannot.
        UniqueFile reader(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(reader);
        if (c.overwritten) reader.reset();
        FakeFacts facts;
        facts.extraAttributes[c.name] = c.attributes;
        facts.olderCopies = c.olderCopies;
        facts.shadowCopies = c.shadowCopies;
        ShredOutcome outcome;
        SecureDeleteContext context;
        context.random = &random;
        context.facts = &facts;
        context.outcome = &outcome;
        EXPECT_TRUE(SecureDelete(path, false, context)) << Utf8(c.name);
        EXPECT_EQ(outcome.path, path);
        EXPECT_EQ(outcome.result, ShredResult::Shredded) << Utf8(c.name);
        EXPECT_EQ(outcome.overwritten, c.overwritten) << Utf8(c.name);
        EXPECT_EQ(Caveats(outcome.caveats), c.caveats) << Utf8(c.name);
        EXPECT_FALSE(PathExists(path)) << Utf8(c.name);
    }
}

// A file with another name keeps its contents for that name: it is not
// overwritten, and says so.
TEST(ShredOutcome, AFileWithOtherNamesIsNotOverwritten) {
    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir / L"one.txt", "shared contents"));
    if (!CreateHardLinkW((dir / L"two.txt").c_str(), (dir / L"one.txt").c_str(), nullptr))
        GTEST_SKIP() << "no hard links here";
    CShredderRandom random(7);
    FakeFacts facts;
    ShredOutcome outcome;
    SecureDeleteContext context;
    context.random = &random;
    context.facts = &facts;
    context.outcome = &outcome;
    EXPECT_TRUE(SecureDelete(dir / L"one.txt", false, context));
    EXPECT_FALSE(outcome.overwritten);
    EXPECT_EQ(Caveats(outcome.caveats), "other-names");
    std::string other;
    EXPECT_TRUE(ReadFileBytes(dir / L"two.txt", other));
    EXPECT_EQ(other, "shared contents");
}

// The engine's shred keeps each path's outcome; a file in use is scheduled
// for the restart and says so; under Wine the disk's nature is unknown.
TEST(ShredOutcome, TheShredJobKeepsEveryPathsOutcome) {
    shredtest::PendingRenames pending;
    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir / L"free.txt", "a"));
    ASSERT_TRUE(WriteFileBytes(dir / L"busy.txt", "b"));
    UniqueFile lock(CreateFileW((dir / L"busy.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    EngineFiles files;
    CTraceEngine engine(files.company(), files.app());
    RecorderWindow window;
    for (const wchar_t* name : {L"free.txt", L"busy.txt", L"never-there.txt"}) engine.AddShredPath(dir / name);
    ASSERT_TRUE(engine.StartShred(window.hwnd(), 1));
    ASSERT_TRUE(window.WaitFor(WM_TRACE_SHRED_DONE));
    while (engine.IsWorkerRunning()) window.Pump(5);

    const std::vector<ShredOutcome> outcomes = engine.GetShredOutcomes();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].result, ShredResult::Shredded);
    EXPECT_TRUE(outcomes[0].overwritten);
    EXPECT_EQ(Caveats(outcomes[0].caveats), "disk-unknown") << "Wine does not say what the disk is";
    EXPECT_EQ(outcomes[1].result, ShredResult::Scheduled);
    EXPECT_EQ(outcomes[2].result, ShredResult::Shredded);
    EXPECT_FALSE(outcomes[2].overwritten);
    EXPECT_EQ(Utf8(ShredResultName(outcomes[1].result)), "scheduled");
    EXPECT_FALSE(CaveatAdvice(outcomes[0].caveats).empty());
}

}  // namespace
