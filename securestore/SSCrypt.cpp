// Encryption steps of the container: header block plus ECB payload blocks.
#include <cstring>
#include <vector>

#include "Rijndael.h"
#include "SSGuard.h"
#include "SafeStore.h"

namespace SafeStore {
namespace {

constexpr uint32_t kBlock = 16;
// Blocks are processed in chunks of this many bytes; ECB gives the same bytes
// whatever the chunk size.
constexpr uint32_t kChunk = 64 * 1024;

// Rounds up to whole blocks: 32 bytes give 2, 33 give 3 and 0 gives 0.
uint64_t BlocksFor(uint64_t length) { return length / kBlock + (length % kBlock ? 1 : 0); }

// Stores the least significant byte first, the order LoadLE64 reads back.
void StoreLE64(uint8_t* out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t LoadLE64(const uint8_t* in) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}

bool ValidPassphrase(const char* passphrase) { return passphrase && *passphrase; }

// The chain block is zero, and the derived key is wiped from the stack once CNG holds it.
void KeyCipher(CRijndael& cipher, const char* passphrase) {
    uint8_t key[CRijndael::kKeySize];
    DeriveKey(passphrase, key);
    const uint8_t chain[CRijndael::kBlockSize] = {};
    cipher.SetKey(key, chain);
    SecureZeroMemory(key, sizeof(key));
}

// Decrypts the header block; on success `length` holds the payload length.
SSResult OpenHeader(CRijndael& cipher, const uint8_t* block, uint64_t& length) {
    uint8_t plain[kBlock];
    cipher.DecryptBlock(block, plain);
    // The magic follows the 8-byte length. A mismatch, such as one caused by a wrong passphrase,
    // returns SS_E_MAGIC before the length is trusted.
    if (std::memcmp(plain + 8, kContainerMagic, sizeof(kContainerMagic)) != 0) return SS_E_MAGIC;
    length = LoadLE64(plain);
    return SS_OK;
}

// True when `available` payload bytes (after the header) hold the blocks that
// a payload of `length` bytes needs.
bool PayloadFits(uint64_t length, uint64_t available) { return BlocksFor(length) <= available / kBlock; }

}  // namespace

void DeriveKey(const char* passphrase, uint8_t key[16]) {
    const size_t n = std::strlen(passphrase);
    // Repeats the passphrase bytes cyclically to fill 16 bytes, so a 5-character passphrase
    // appears three times followed by its first character. n is the divisor, and EncryptStream and
    // DecryptStream reject an empty passphrase before calling this.
    for (size_t i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(passphrase[i % n]);
}

SSResult EncryptStream(ISSInput* input, ISSOutput* output, const char* passphrase) {
    if (!input || !output || !ValidPassphrase(passphrase)) return SS_E_ARG;
    return Guarded([&]() -> SSResult {
        uint64_t length = 0;
        SSResult result = input->GetSize(&length);
        if (result != SS_OK) return result;
        // Sizes the output to the header plus the padded payload before any write, so 40 input
        // bytes give 16 + 48 = 64.
        result = SizeOutput(*output, kBlock + kBlock * BlocksFor(length));
        if (result != SS_OK) return result;
        result = input->Seek(0, IOInterface::SeekBegin, nullptr);
        if (result != SS_OK) return result;

        CRijndael cipher;
        KeyCipher(cipher, passphrase);

        uint8_t header[kBlock];
        // The header holds the length in bytes 0..7 and the magic from byte 8, and is encrypted as
        // one block.
        StoreLE64(header, length);
        std::memcpy(header + 8, kContainerMagic, sizeof(kContainerMagic));
        cipher.EncryptBlock(header, header);
        result = WriteAll(*output, header, kBlock);
        if (result != SS_OK) return result;

        std::vector<uint8_t> chunk(kChunk);
        for (uint64_t remaining = length; remaining > 0;) {
            // kChunk is a multiple of 16, so only the last chunk can need padding and the padded
            // size never exceeds the buffer.
            const uint32_t take = remaining < kChunk ? static_cast<uint32_t>(remaining) : kChunk;
            result = ReadExactly(*input, chunk.data(), take);
            if (result != SS_OK) return result;
            // The last block is padded with zeros.
            const uint32_t padded = static_cast<uint32_t>(BlocksFor(take) * kBlock);
            // For example, take 40 gets 8 zero bytes, padding it to 48.
            std::memset(chunk.data() + take, 0, padded - take);
            cipher.EncryptBlocks(chunk.data(), chunk.data(), padded / kBlock);
            result = WriteAll(*output, chunk.data(), padded);
            if (result != SS_OK) return result;
            remaining -= take;
        }
        return SS_OK;
    });
}

SSResult DecryptStream(ISSInput* input, ISSOutput* output, const char* passphrase) {
    if (!input || !output || !ValidPassphrase(passphrase)) return SS_E_ARG;
    return Guarded([&]() -> SSResult {
        CRijndael cipher;
        // The cipher is keyed before any input is read.
        KeyCipher(cipher, passphrase);

        uint64_t containerSize = 0;
        SSResult result = SizeAndRewind(*input, containerSize);
        if (result != SS_OK) return result;
        // A valid container consists of whole blocks, header included.
        if (containerSize % kBlock != 0) return SS_E_ARG;

        uint8_t header[kBlock];
        result = ReadExactly(*input, header, kBlock);
        if (result != SS_OK) return result;
        uint64_t length = 0;
        result = OpenHeader(cipher, header, length);
        if (result != SS_OK) return result;
        // A stated length beyond the data is a truncated container.
        if (!PayloadFits(length, containerSize - kBlock)) return SS_E_IO;
        // The output gets the stated payload length, not the padded size.
        result = SizeOutput(*output, length);
        if (result != SS_OK) return result;

        std::vector<uint8_t> chunk(kChunk);
        for (uint64_t remaining = length; remaining > 0;) {
            const uint32_t take = remaining < kChunk ? static_cast<uint32_t>(remaining) : kChunk;
            const uint32_t padded = static_cast<uint32_t>(BlocksFor(take) * kBlock);
            // Reads the padded blocks but writes only take bytes, so a 40-byte tail reads 48 bytes
            // and writes 40.
            result = ReadExactly(*input, chunk.data(), padded);
            if (result != SS_OK) return result;
            cipher.DecryptBlocks(chunk.data(), chunk.data(), padded / kBlock);
            result = WriteAll(*output, chunk.data(), take);  // the padding of the last block is dropped
            if (result != SS_OK) return result;
            remaining -= take;
        }
        return SS_OK;
    });
}

SSResult DecryptBuffer(const uint8_t* data, uint32_t length, uint8_t** out, uint32_t* outLength) {
    // length must be a nonzero multiple of 16, so the header block is always present.
    if (!data || !out || !outLength || length == 0 || length % kBlock != 0) return SS_E_ARG;
    *out = nullptr;
    *outLength = 0;
    // *out and *outLength were cleared just before, so any failure leaves them null and 0.
    return Guarded([&]() -> SSResult {
        CRijndael cipher;
        // Keyed with kPassphrase, not a caller's passphrase.
        KeyCipher(cipher, kPassphrase);
        uint64_t payloadLength = 0;
        SSResult result = OpenHeader(cipher, data, payloadLength);
        if (result != SS_OK) return result;
        // Example: a 40-byte payload needs 3 blocks after the header, so a 64-byte buffer fits and
        // a 48-byte one does not. Passing this check also keeps payloadLength below length, so the
        // uint32_t cast below keeps its value.
        if (!PayloadFits(payloadLength, length - kBlock)) return SS_E_IO;

        const auto size = static_cast<uint32_t>(payloadLength);
        // One byte is allocated for an empty payload, so a successful result never has a null
        // buffer.
        UniqueBuffer plain(static_cast<uint8_t*>(std::malloc(size ? size : 1)));
        if (!plain) return SS_E_MEMORY;
        // Whole blocks decrypt straight into the result. A partial last block goes through a stack
        // buffer so that only size % 16 bytes are written: for 40 bytes, two blocks are direct and
        // 8 bytes are copied from the third.
        const uint32_t whole = size / kBlock * kBlock;
        if (whole) cipher.DecryptBlocks(data + kBlock, plain.get(), whole / kBlock);
        if (size % kBlock) {
            uint8_t last[kBlock];
            cipher.DecryptBlock(data + kBlock + whole, last);
            std::memcpy(plain.get() + whole, last, size % kBlock);
        }
        *out = plain.release();
        *outLength = size;
        return SS_OK;
    });
}

}  // namespace SafeStore
