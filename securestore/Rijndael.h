#pragma once
#include <windows.h>
#include <bcrypt.h>

#include <cstddef>
#include <cstdint>

#include "../base/UniqueResource.h"

namespace SafeStore {

struct BCryptAlgorithmTraits {
    using Type = BCRYPT_ALG_HANDLE;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { BCryptCloseAlgorithmProvider(h, 0); }
};

struct BCryptKeyTraits {
    using Type = BCRYPT_KEY_HANDLE;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { BCryptDestroyKey(h); }
};

// AES-128 (FIPS-197) on single 16-byte blocks through Windows CNG in ECB mode.
// Each block is processed on its own with the same key; EncryptBlocks and
// DecryptBlocks take many blocks in one call, which gives the same bytes as
// block by block and is much faster.
//
// Using the cipher before SetKey throws std::logic_error("Object not
// Initialized"); SetKey without a key throws std::invalid_argument("Empty
// key"); a CNG failure throws std::runtime_error.
class CRijndael {
public:
    static constexpr size_t kBlockSize = 16;
    static constexpr size_t kKeySize = 16;

    CRijndael() = default;

    // The chain block is stored but unused: only single blocks are processed.
    void SetKey(const uint8_t* key, const uint8_t* chain);
    void EncryptBlock(const uint8_t* in, uint8_t* out) { EncryptBlocks(in, out, 1); }
    void DecryptBlock(const uint8_t* in, uint8_t* out) { DecryptBlocks(in, out, 1); }
    void EncryptBlocks(const uint8_t* in, uint8_t* out, size_t blockCount);
    void DecryptBlocks(const uint8_t* in, uint8_t* out, size_t blockCount);

private:
    void CheckInitialized() const;

    UniqueResource<BCryptAlgorithmTraits> m_algorithm;
    UniqueResource<BCryptKeyTraits> m_key;
    uint8_t m_chain[kBlockSize] = {};
    bool m_initialized = false;
};

}  // namespace SafeStore
