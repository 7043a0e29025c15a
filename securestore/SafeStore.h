#pragma once
// The SafeStore container: an LZMA payload (13-byte "alone" header, real size,
// no end marker) encrypted block by block with AES-128 in ECB mode behind an
// encrypted header block that carries the payload length and a magic.
//
// Every operation returns an SSResult (SSResult.h). Buffers handed out through
// `uint8_t** out` are allocated with malloc and freed by the caller with free()
// (see UniqueBuffer). No operation throws.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "SSResult.h"
#include "SSStreams.h"

namespace SafeStore {

using IOInterface::ISSInput;
using IOInterface::ISSOutput;

// The passphrase both data files use.
constexpr char kPassphrase[] = "7E1C90A4D2F35B68";
// The compression level of CleanPreferences.db (dictionary = level MiB).
constexpr int kDefaultLevel = 16;
constexpr int kMaxLevel = 64;

constexpr uint8_t kContainerMagic[8] = {0xE5, 0xE6, 0x09, 0xF2, 0x1C, 0x7A, 0x4D, 0xDF};

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using UniqueBuffer = std::unique_ptr<uint8_t, FreeDeleter>;

// key[i] = passphrase[i mod n]; n must be at least 1.
void DeriveKey(const char* passphrase, uint8_t key[16]);

// Single steps.
[[nodiscard]] SSResult EncryptStream(ISSInput* input, ISSOutput* output, const char* passphrase);
[[nodiscard]] SSResult DecryptStream(ISSInput* input, ISSOutput* output, const char* passphrase);
[[nodiscard]] SSResult DecryptBuffer(const uint8_t* data, uint32_t length, uint8_t** out, uint32_t* outLength);
[[nodiscard]] SSResult CompressStream(ISSInput* input, ISSOutput* output, int level);
[[nodiscard]] SSResult DecompressStream(ISSInput* input, ISSOutput* output);
[[nodiscard]] SSResult DecompressBuffer(const uint8_t* data, uint32_t length, uint8_t** out, uint32_t* outLength);

// Combined operations.
[[nodiscard]] SSResult UnpackBuffer(uint32_t length, const uint8_t* data, uint8_t** out, uint32_t* outLength);
[[nodiscard]] SSResult PackToFile(const char* passphrase, ISSInput* input, IOInterface::CSSFileOut* file, int level);
[[nodiscard]] SSResult UnpackFromFile(const char* passphrase, IOInterface::CSSFileIn* file, ISSOutput* output);

}  // namespace SafeStore
