// Damaged and hostile containers: every one gets a defined code, no crash and
// no buffer left with the caller.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "StoreHelpers.h"
#include "support/TempDir.h"

using namespace SafeStore;
using namespace SafeStore::IOInterface;
using namespace storetest;

namespace {

const std::string& Xml() {
    static const std::string xml = SampleXml(20000);
    return xml;
}

std::string WithLE(std::string bytes, size_t offset, int width, uint64_t value) {
    for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// Encrypts a header claiming `length` followed by `blocks` zero blocks.
std::string ForgedHeader(uint64_t length, size_t blocks) {
    std::string header = WithLE(std::string(16, '\0'), 0, 8, length);
    header.replace(8, 8, reinterpret_cast<const char*>(kContainerMagic), 8);
    // Encrypting 16 bytes gives the header block of a 16-byte payload followed
    // by that payload encrypted: the second block is what we need.
    const std::string two = Encrypt(header);
    return two.substr(16, 16) + std::string(16 * blocks, '\0');
}

SSResult UnpackThroughFile(const testsupport::TempDir& dir, const std::string& container, std::string& xml) {
    const std::wstring path = dir / L"hostile.db";
    if (!testsupport::WriteFileBytes(path, container)) return 1;
    CSSFileIn file;
    SSResult result = file.Open(path.c_str());
    if (result != SS_OK) return result;
    uint8_t* buffer = nullptr;
    CSSMemoryOut out(&buffer, 4096, 0, true);
    result = UnpackFromFile(kPassphrase, &file, &out);
    uint64_t size = 0;
    (void)out.GetSize(&size);
    xml.assign(buffer ? reinterpret_cast<char*>(buffer) : "", buffer ? size : 0);
    return result;
}

}  // namespace

TEST(HostileInput, EachDamageHasItsCode) {
    const std::string good = Container(Xml());
    const std::string payload = Compress(Xml());
    struct Case {
        const char* name;
        std::string container;
        SSResult expected;
    };
    const Case cases[] = {
        {"empty", "", SS_E_ARG},
        {"random bytes", std::string("\x13\x9a\x55\x01\xfe\x77\x42\x10\x99\x00\x31\xcc\x8d\x1e\x6b\x2f", 16) + good.substr(16, 48), SS_E_MAGIC},
        {"length not a multiple of 16", good.substr(0, good.size() - 1), SS_E_ARG},
        {"last block missing", good.substr(0, good.size() - 16), SS_E_IO},
        {"header only", good.substr(0, 16), SS_E_IO},
        {"header claims a terabyte", ForgedHeader(uint64_t{1} << 40, 4), SS_E_IO},
        {"header claims 2^64-1", ForgedHeader(~uint64_t{0}, 4), SS_E_IO},
        {"lzma size beyond the data", Encrypt(WithLE(payload, 5, 8, 0xFFFFFFF0u)), SS_E_IO},
        {"lzma size unknown marker", Encrypt(WithLE(payload, 5, 8, ~uint64_t{0})), SS_E_IO},
        {"lzma size short of the data", Encrypt(WithLE(payload, 5, 8, Xml().size() - 1)), SS_E_IO},
        {"lzma properties out of range", Encrypt(WithLE(payload, 0, 1, 0xFF)), SS_E_IO},
        {"lzma header cut", Encrypt(payload.substr(0, 9)), SS_E_IO},
        {"lzma data cut", Encrypt(payload.substr(0, payload.size() / 2)), SS_E_IO},
        {"lzma 4 GiB dictionary is not trusted", Encrypt(WithLE(payload, 1, 4, 0xFFFFFFFFu)), SS_OK},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SSResult result;
        const std::string out = Unpack(c.container, result);
        EXPECT_EQ(c.expected, result) << c.name;
        std::string fromFile;
        EXPECT_EQ(c.expected, UnpackThroughFile(dir, c.container, fromFile)) << c.name << " (file)";
        if (c.expected != SS_OK) {
            EXPECT_TRUE(out.empty()) << c.name;
        } else {
            EXPECT_TRUE(out == Xml()) << c.name;
            EXPECT_TRUE(out == fromFile) << c.name;
        }
    }
}

TEST(HostileInput, ManyMutatedContainersNeverCrashOrLeak) {
    const std::string payload = Compress(Xml());
    const std::string good = Encrypt(payload);
    const std::set<SSResult> defined = {SS_OK, SS_E_SIZE, SS_E_MAGIC, SS_E_MEMORY, SS_E_IO, SS_E_ARG};
    std::mt19937 random(20261212);
    testsupport::TempDir dir;

    auto mutate = [&](std::string bytes) {
        switch (random() % 4) {
        case 0:  // flip a few bytes
            for (unsigned n = 1 + random() % 4; n; --n) bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255);
            break;
        case 1:  // cut
            bytes.resize(random() % bytes.size());
            break;
        case 2:  // append junk
            for (unsigned n = 1 + random() % 40; n; --n) bytes.push_back(static_cast<char>(random()));
            break;
        default:  // overwrite a run with random bytes
            for (size_t at = random() % bytes.size(), n = 1 + random() % 64; n && at < bytes.size(); --n, ++at)
                bytes[at] = static_cast<char>(random());
            break;
        }
        return bytes;
    };

    for (int round = 0; round < 3000; ++round) {
        // Half the rounds damage the encrypted bytes, half the payload that the
        // decoder sees after a successful decryption.
        const std::string container = round % 2 ? mutate(good) : Encrypt(mutate(payload));
        SSResult result;
        const std::string out = Unpack(container, result);
        ASSERT_TRUE(defined.count(result)) << "round " << round << " code " << result;
        if (result != SS_OK) {
            ASSERT_TRUE(out.empty()) << "round " << round;
        }
        if (round % 15 == 0) {
            std::string fromFile;
            const SSResult fileResult = UnpackThroughFile(dir, container, fromFile);
            ASSERT_TRUE(defined.count(fileResult)) << "round " << round << " file code " << fileResult;
            if (fileResult == SS_OK && result == SS_OK) {
                ASSERT_TRUE(out == fromFile) << "round " << round;
            }
        }
    }
}
