// The three combined operations the rest of the program calls.
#include "SafeStore.h"

namespace SafeStore {

using IOInterface::CSSMemoryIn;
using IOInterface::CSSMemoryOut;

namespace {
constexpr uint32_t kGrowthStep = 4096;
}

SSResult UnpackBuffer(uint32_t length, const uint8_t* data, uint8_t** out, uint32_t* outLength) {
    if (!out || !outLength) return SS_E_ARG;
    *out = nullptr;
    *outLength = 0;
    uint8_t* plain = nullptr;
    uint32_t plainLength = 0;
    SSResult result = DecryptBuffer(data, length, &plain, &plainLength);
    if (result != SS_OK) return result;
    UniqueBuffer intermediate(plain);
    return DecompressBuffer(intermediate.get(), plainLength, out, outLength);
}

SSResult PackToFile(const char* passphrase, ISSInput* input, IOInterface::CSSFileOut* file, int level) {
    if (!file) return SS_E_ARG;
    uint8_t* compressed = nullptr;
    CSSMemoryOut memory(&compressed, kGrowthStep, 0, /*ownsBuffer=*/true);
    SSResult result = CompressStream(input, &memory, level);
    if (result != SS_OK) return result;
    uint64_t size = 0;
    result = memory.GetSize(&size);
    if (result != SS_OK) return result;
    CSSMemoryIn source(compressed, size);
    return EncryptStream(&source, file, passphrase);
}

SSResult UnpackFromFile(const char* passphrase, IOInterface::CSSFileIn* file, ISSOutput* output) {
    if (!file) return SS_E_ARG;
    uint8_t* plain = nullptr;
    CSSMemoryOut memory(&plain, kGrowthStep, 0, /*ownsBuffer=*/true);
    SSResult result = DecryptStream(file, &memory, passphrase);
    if (result != SS_OK) return result;
    uint64_t size = 0;
    result = memory.GetSize(&size);
    if (result != SS_OK) return result;
    CSSMemoryIn source(plain, size);
    return DecompressStream(&source, output);
}

}  // namespace SafeStore
