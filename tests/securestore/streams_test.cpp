#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "securestore/SafeStore.h"
#include "support/TempDir.h"

using namespace SafeStore;
using namespace SafeStore::IOInterface;

TEST(MemoryOut, GrowsInWholeStepsAndKeepsBytes) {
    uint8_t* buffer = nullptr;
    CSSMemoryOut out(&buffer, 4096, 0, true);
    std::string data(5000, 'x');
    uint32_t done = 0;
    ASSERT_EQ(SS_OK, out.Write(data.data(), 5000, &done));
    EXPECT_EQ(5000u, done);
    EXPECT_EQ(8192u, out.Capacity());

    EXPECT_EQ(SS_E_RANGE, out.SetSize(4999)) << "cannot shrink below what was written";
    ASSERT_EQ(SS_OK, out.SetSize(6000));
    EXPECT_EQ(6000u, out.Capacity());
    uint64_t size = 0;
    ASSERT_EQ(SS_OK, out.GetSize(&size));
    EXPECT_EQ(5000u, size);
    EXPECT_EQ(0, std::memcmp(buffer, data.data(), 5000));
}

TEST(MemoryOut, OverwriteAfterSeekKeepsHighestSize) {
    uint8_t* buffer = nullptr;
    CSSMemoryOut out(&buffer, 4096, 0, true);
    ASSERT_EQ(SS_OK, out.Write("abcdef", 6, nullptr));
    uint64_t pos = 99;
    ASSERT_EQ(SS_OK, out.Seek(1, SeekBegin, &pos));
    EXPECT_EQ(1u, pos);
    ASSERT_EQ(SS_OK, out.Write("XY", 2, nullptr));
    uint64_t size = 0;
    ASSERT_EQ(SS_OK, out.GetSize(&size));
    EXPECT_EQ(6u, size);
    EXPECT_EQ(0, std::memcmp(buffer, "aXYdef", 6));
}

TEST(MemoryOut, WithoutBufferVariableCannotBeSized) {
    CSSMemoryOut out(nullptr, 4096);
    EXPECT_EQ(SS_E_SIZE, out.Write("a", 1, nullptr));
    EXPECT_EQ(SS_E_SIZE, out.SetSize(10));
}

TEST(MemoryIn, ReadAtEndReportsZeroAndSucceeds) {
    CSSMemoryIn in("abc", 3);
    char buffer[8];
    uint32_t done = 0;
    ASSERT_EQ(SS_OK, in.Read(buffer, 8, &done));
    EXPECT_EQ(3u, done);
    ASSERT_EQ(SS_OK, in.Read(buffer, 8, &done));
    EXPECT_EQ(0u, done);
}

TEST(MemoryIn, SeekStaysInsideTheData) {
    struct Case {
        const char* name;
        int64_t start;
        int64_t offset;
        int32_t origin;
        SSResult expected;
        uint64_t position;  // after the call
    };
    const Case cases[] = {
        {"begin", 0, 4, SeekBegin, SS_OK, 4},
        {"begin at size", 0, 10, SeekBegin, SS_OK, 10},
        {"begin beyond size", 2, 11, SeekBegin, SS_E_RANGE, 2},
        {"negative from begin", 2, -1, SeekBegin, SS_E_RANGE, 2},
        {"current forward", 3, 2, SeekCurrent, SS_OK, 5},
        {"current back before start", 3, -4, SeekCurrent, SS_E_RANGE, 3},
        {"end back", 0, -3, SeekEnd, SS_OK, 7},
        {"end forward", 0, 1, SeekEnd, SS_E_RANGE, 0},
        {"end before start", 0, -11, SeekEnd, SS_E_RANGE, 0},
        {"huge offset wraps", 5, INT64_MAX, SeekCurrent, SS_E_RANGE, 5},
    };
    for (const Case& c : cases) {
        CSSMemoryIn in("0123456789", 10);
        ASSERT_EQ(SS_OK, in.Seek(c.start, SeekBegin, nullptr));
        EXPECT_EQ(c.expected, in.Seek(c.offset, c.origin, nullptr)) << c.name;
        uint64_t position = 0;
        ASSERT_EQ(SS_OK, in.Seek(0, SeekCurrent, &position));
        EXPECT_EQ(c.position, position) << c.name;
    }
}

TEST(FileStreams, OpenMissingFileAndUnopenedStreams) {
    testsupport::TempDir dir;
    CSSFileIn in;
    EXPECT_EQ(SS_E_NOTFOUND, in.Open((dir / L"missing.db").c_str()));
    EXPECT_EQ(SS_E_NOTFOUND, in.Open((dir / L"no\\such\\folder.db").c_str()));
    uint64_t size;
    EXPECT_EQ(SS_E_NOTOPEN, in.GetSize(&size));
    EXPECT_EQ(SS_E_NOTOPEN, in.Read(&size, 1, nullptr));
    CSSFileOut out;
    EXPECT_EQ(SS_E_NOTOPEN, out.Write("x", 1, nullptr));
    EXPECT_EQ(SS_E_NOTOPEN, out.SetSize(1));
}

TEST(FileStreams, CreateMakesMissingFoldersAndRoundTrips) {
    testsupport::TempDir dir;
    const std::wstring path = dir / L"a\\b\\c\\file.bin";
    {
        CSSFileOut out;
        ASSERT_EQ(SS_OK, out.Create(path.c_str()));
        ASSERT_EQ(SS_OK, out.Write("hello", 5, nullptr));
    }
    CSSFileIn in;
    ASSERT_EQ(SS_OK, in.Open(path.c_str()));
    uint64_t size = 0;
    ASSERT_EQ(SS_OK, in.GetSize(&size));
    EXPECT_EQ(5u, size);
    ASSERT_EQ(SS_OK, in.Seek(1, SeekBegin, nullptr));
    char text[8] = {};
    uint32_t done = 0;
    ASSERT_EQ(SS_OK, in.Read(text, 8, &done));
    EXPECT_EQ(4u, done);
    EXPECT_STREQ("ello", text);
}

TEST(FileStreams, CreateRejectsOverlongPath) {
    CSSFileOut out;
    const std::wstring path = L"C:\\" + std::wstring(300, L'a');
    EXPECT_EQ(SS_E_OPEN, out.Create(path.c_str()));
}
