#pragma once
#include <string>

#include "securestore/SafeStore.h"

namespace storetest {

// Runs a stream step from a string into a fresh memory output; `result`
// receives the step's code.
template <typename Step>
std::string RunStep(const std::string& input, SafeStore::SSResult& result, Step step) {
    using namespace SafeStore::IOInterface;
    uint8_t* buffer = nullptr;
    CSSMemoryOut out(&buffer, 4096, 0, true);
    CSSMemoryIn in(input.data(), input.size());
    result = step(&in, &out);
    uint64_t size = 0;
    (void)out.GetSize(&size);
    return buffer ? std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(size)) : std::string();
}

inline std::string Compress(const std::string& input, int level = SafeStore::kDefaultLevel) {
    SafeStore::SSResult result;
    return RunStep(input, result, [&](auto* in, auto* out) { return SafeStore::CompressStream(in, out, level); });
}

inline std::string Encrypt(const std::string& input, const char* passphrase = SafeStore::kPassphrase) {
    SafeStore::SSResult result;
    return RunStep(input, result, [&](auto* in, auto* out) { return SafeStore::EncryptStream(in, out, passphrase); });
}

inline std::string Container(const std::string& xml, int level = SafeStore::kDefaultLevel) {
    return Encrypt(Compress(xml, level));
}

// UnpackBuffer into a string; `result` receives its code.
inline std::string Unpack(const std::string& container, SafeStore::SSResult& result) {
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    uint32_t length = 7;
    result = SafeStore::UnpackBuffer(static_cast<uint32_t>(container.size()),
                                     reinterpret_cast<const uint8_t*>(container.data()), &out, &length);
    SafeStore::UniqueBuffer owner(out);
    return out ? std::string(reinterpret_cast<char*>(out), length) : std::string();
}

// An XML document of roughly `bytes` bytes that looks like definitions.
std::string SampleXml(size_t bytes, unsigned seed = 1);

}  // namespace storetest
