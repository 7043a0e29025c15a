#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "StoreHelpers.h"
#include "securestore/Rijndael.h"
#include "support/TempDir.h"

using namespace SafeStore;
using namespace SafeStore::IOInterface;
using namespace storetest;

namespace {

std::string DecryptRawBlocks(const std::string& container, const char* passphrase = kPassphrase) {
    uint8_t key[16];
    DeriveKey(passphrase, key);
    CRijndael cipher;
    cipher.SetKey(key, nullptr);
    std::string plain(container.size(), '\0');
    cipher.DecryptBlocks(reinterpret_cast<const uint8_t*>(container.data()), reinterpret_cast<uint8_t*>(plain.data()),
                         container.size() / 16);
    return plain;
}

uint64_t LE(const std::string& bytes, size_t offset, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
    return value;
}

}  // namespace

TEST(Cipher, MatchesTheStandardTestVector) {
    // FIPS-197 appendix C.1.
    const uint8_t key[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const uint8_t plain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    const uint8_t expected[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                  0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
    CRijndael cipher;
    cipher.SetKey(key, nullptr);
    uint8_t out[16], back[16];
    cipher.EncryptBlock(plain, out);
    EXPECT_EQ(0, std::memcmp(out, expected, 16));
    cipher.DecryptBlock(out, back);
    EXPECT_EQ(0, std::memcmp(back, plain, 16));
}

TEST(Cipher, GuardsAgainstMisuse) {
    CRijndael cipher;
    uint8_t block[16] = {};
    try {
        cipher.EncryptBlock(block, block);
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("Object not Initialized", e.what());
    }
    EXPECT_THROW(cipher.SetKey(nullptr, nullptr), std::invalid_argument);
}

TEST(Key, PassphraseRepeatsOrIsCut) {
    uint8_t key[16];
    DeriveKey("abc", key);
    EXPECT_EQ(0, std::memcmp(key, "abcabcabcabcabca", 16));
    DeriveKey("0123456789ABCDEFGHIJ", key);
    EXPECT_EQ(0, std::memcmp(key, "0123456789ABCDEF", 16));
}

TEST(Container, BlockLayoutAndPadding) {
    struct Case {
        size_t length;
        size_t blocks;  // including the header block
    };
    // 65,553 bytes: the payload goes in 64 KiB steps, and the second one ends
    // in a partial block that is padded too.
    for (const Case& c : {Case{1, 2}, Case{15, 2}, Case{16, 2}, Case{17, 3}, Case{32, 3}, Case{100000, 6251},
                          Case{65553, 4099}}) {
        std::string payload(c.length, '\0');
        for (size_t i = 0; i < c.length; ++i) payload[i] = static_cast<char>(i * 7 + 1);
        const std::string container = Encrypt(payload);
        ASSERT_EQ(16 * c.blocks, container.size()) << c.length;

        const std::string plain = DecryptRawBlocks(container);
        EXPECT_EQ(c.length, LE(plain, 0, 8));
        EXPECT_EQ(0, std::memcmp(plain.data() + 8, kContainerMagic, 8));
        EXPECT_EQ(payload, plain.substr(16, c.length));
        EXPECT_EQ(std::string(plain.size() - 16 - c.length, '\0'), plain.substr(16 + c.length)) << "zero padding";
        SSResult result;
        EXPECT_EQ(payload, RunStep(container, result, [](auto* in, auto* out) {
                      return DecryptStream(in, out, kPassphrase);
                  })) << c.length << ": the padding is dropped again";
        EXPECT_EQ(SS_OK, result);
    }
}

TEST(Container, EcbEncryptsEqualBlocksEqually) {
    const std::string container = Encrypt(std::string(48, 'A'));
    EXPECT_EQ(container.substr(16, 16), container.substr(32, 16));
    EXPECT_EQ(container.substr(16, 16), container.substr(48, 16));
}

TEST(Container, LzmaHeaderCarriesSettingsAndRealSize) {
    const std::string xml = SampleXml(50000);
    for (int level : {1, 16}) {
        const std::string payload = Compress(xml, level);
        ASSERT_GE(payload.size(), 13u);
        EXPECT_EQ(0x5D, static_cast<uint8_t>(payload[0]));
        EXPECT_EQ(static_cast<uint64_t>(level) << 20, LE(payload, 1, 4));
        EXPECT_EQ(xml.size(), LE(payload, 5, 8));
        EXPECT_LT(payload.size(), xml.size() / 4);
    }
}

TEST(Container, RoundTripsThroughBufferAndFile) {
    testsupport::TempDir dir;
    for (size_t size : {size_t{1}, size_t{16}, size_t{4095}, size_t{300000}}) {
        const std::string xml = SampleXml(size).substr(0, size);
        const std::wstring path = dir / L"sub\\store.db";
        {
            CSSFileOut file;
            ASSERT_EQ(SS_OK, file.Create(path.c_str()));
            CSSMemoryIn in(xml.data(), xml.size());
            ASSERT_EQ(SS_OK, PackToFile(kPassphrase, &in, &file, kDefaultLevel));
        }
        std::string container;
        ASSERT_TRUE(testsupport::ReadFileBytes(path, container));
        EXPECT_EQ(container, Container(xml)) << "file and memory paths give the same bytes";

        SSResult result;
        EXPECT_EQ(xml, Unpack(container, result));
        EXPECT_EQ(SS_OK, result);

        CSSFileIn file;
        ASSERT_EQ(SS_OK, file.Open(path.c_str()));
        uint8_t* buffer = nullptr;
        CSSMemoryOut out(&buffer, 4096, 0, true);
        ASSERT_EQ(SS_OK, UnpackFromFile(kPassphrase, &file, &out));
        uint64_t length = 0;
        ASSERT_EQ(SS_OK, out.GetSize(&length));
        EXPECT_EQ(xml, std::string(reinterpret_cast<char*>(buffer), length));
    }
}

TEST(Container, WrongPassphraseFailsAtTheHeaderBeforeAnyOutput) {
    const std::string container = Container(SampleXml(1000));
    SSResult result;
    const std::string out = RunStep(container, result, [](auto* in, auto* out) {
        return DecryptStream(in, out, "not the right one");
    });
    EXPECT_EQ(SS_E_MAGIC, result);
    EXPECT_TRUE(out.empty());

    const std::string foreign = Encrypt(Compress(SampleXml(1000)), "another passphrase");
    EXPECT_TRUE(Unpack(foreign, result).empty());
    EXPECT_EQ(SS_E_MAGIC, result);
}

TEST(Container, InvalidArguments) {
    SSResult result;
    EXPECT_TRUE(RunStep("", result, [](auto* in, auto* out) { return CompressStream(in, out, 16); }).empty());
    EXPECT_EQ(SS_E_ARG, result) << "empty input to compress";
    RunStep("x", result, [](auto* in, auto* out) { return CompressStream(in, out, 0); });
    EXPECT_EQ(SS_E_ARG, result) << "level 0";
    RunStep("x", result, [](auto* in, auto* out) { return EncryptStream(in, out, ""); });
    EXPECT_EQ(SS_E_ARG, result) << "empty passphrase";
    RunStep("x", result, [](auto* in, auto* out) { return EncryptStream(in, out, nullptr); });
    EXPECT_EQ(SS_E_ARG, result) << "no passphrase";
    EXPECT_EQ(SS_E_ARG, EncryptStream(nullptr, nullptr, kPassphrase));
    EXPECT_EQ(SS_E_ARG, DecompressStream(nullptr, nullptr));

    uint8_t data[33] = {};
    uint8_t* out = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(SS_E_ARG, DecryptBuffer(data, 0, &out, &length));
    EXPECT_EQ(SS_E_ARG, DecryptBuffer(data, 33, &out, &length));
    EXPECT_EQ(SS_E_ARG, DecryptBuffer(nullptr, 32, &out, &length));
    EXPECT_EQ(SS_E_ARG, DecompressBuffer(data, 0, &out, &length));
    EXPECT_EQ(nullptr, out);
}
