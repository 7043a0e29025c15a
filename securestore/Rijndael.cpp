/*
 * Provides an AES block cipher on Windows CNG. SetKey opens the AES provider in ECB mode once per
 * object and keeps it for later keys, then builds a key handle from 16 key bytes. The Encrypt and
 * Decrypt methods check that a key is set and pass a whole run of 16-byte blocks to a single CNG
 * call, with no IV and no padding. Check turns CNG failures into std::runtime_error.
 */
#include "Rijndael.h"

#include <cstring>
#include <stdexcept>

namespace SafeStore {
namespace {

void Check(NTSTATUS status, const char* what) {
    if (!BCRYPT_SUCCESS(status)) throw std::runtime_error(what);
}

}  // namespace

void CRijndael::SetKey(const uint8_t* key, const uint8_t* chain) {
    if (!key) throw std::invalid_argument("Empty key");
    // Cleared first, so a SetKey that throws leaves the object unusable until a later SetKey
    // succeeds.
    m_initialized = false;
    m_key.reset();
    if (!m_algorithm) {
        Check(BCryptOpenAlgorithmProvider(m_algorithm.put(), BCRYPT_AES_ALGORITHM, nullptr, 0),
              "AES provider unavailable");
        Check(BCryptSetProperty(m_algorithm.get(), BCRYPT_CHAINING_MODE,
                                reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB)),
                                sizeof(BCRYPT_CHAIN_MODE_ECB), 0),
              "ECB mode unavailable");
    }
    Check(BCryptGenerateSymmetricKey(m_algorithm.get(), m_key.put(), nullptr, 0, const_cast<PUCHAR>(key),
                                     static_cast<ULONG>(kKeySize), 0),
          "AES key rejected");
    if (chain) std::memcpy(m_chain, chain, kBlockSize);
    else std::memset(m_chain, 0, kBlockSize);
    m_initialized = true;
}

void CRijndael::CheckInitialized() const {
    if (!m_initialized) throw std::logic_error("Object not Initialized");
}

void CRijndael::EncryptBlocks(const uint8_t* in, uint8_t* out, size_t blockCount) {
    CheckInitialized();
    // No padding flag is passed, so the length must be whole blocks. done must equal that length,
    // or the call throws.
    const ULONG bytes = static_cast<ULONG>(blockCount * kBlockSize);
    ULONG done = 0;
    Check(BCryptEncrypt(m_key.get(), const_cast<PUCHAR>(in), bytes, nullptr, nullptr, 0, out, bytes, &done, 0),
          "AES encryption failed");
    if (done != bytes) throw std::runtime_error("AES encryption short");
}

void CRijndael::DecryptBlocks(const uint8_t* in, uint8_t* out, size_t blockCount) {
    CheckInitialized();
    const ULONG bytes = static_cast<ULONG>(blockCount * kBlockSize);
    ULONG done = 0;
    Check(BCryptDecrypt(m_key.get(), const_cast<PUCHAR>(in), bytes, nullptr, nullptr, 0, out, bytes, &done, 0),
          "AES decryption failed");
    if (done != bytes) throw std::runtime_error("AES decryption short");
}

}  // namespace SafeStore
