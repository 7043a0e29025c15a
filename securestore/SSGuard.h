#pragma once
#include <new>

#include "SSResult.h"
#include "SSStreams.h"

namespace SafeStore {

// Runs an operation body and turns any exception into a result code, so that
// none crosses the store's boundary: lack of memory is -3, anything else (a
// cipher failure) counts as a failed step, -5.
template <typename Body>
SSResult Guarded(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return SS_E_MEMORY;
    } catch (...) {
        return SS_E_IO;
    }
}

// Reads exactly `count` bytes; a short read means the input ended early.
inline SSResult ReadExactly(IOInterface::ISSInput& input, void* buffer, uint32_t count) {
    uint32_t done = 0;
    const SSResult result = input.Read(buffer, count, &done);
    if (result != SS_OK) return result;
    return done == count ? SS_OK : SS_E_IO;
}

inline SSResult WriteAll(IOInterface::ISSOutput& output, const void* buffer, uint32_t count) {
    uint32_t done = 0;
    const SSResult result = output.Write(buffer, count, &done);
    if (result != SS_OK) return result;
    return done == count ? SS_OK : SS_E_IO;
}

// Reads the input's size and moves it back to its start; an empty input is
// an invalid argument.
inline SSResult SizeAndRewind(IOInterface::ISSInput& input, uint64_t& size) {
    SSResult result = input.GetSize(&size);
    if (result != SS_OK) return result;
    if (size == 0) return SS_E_ARG;
    return input.Seek(0, IOInterface::SeekBegin, nullptr);
}

// SetSize failures other than lack of memory mean the output cannot be sized.
inline SSResult SizeOutput(IOInterface::ISSOutput& output, uint64_t size) {
    const SSResult result = output.SetSize(size);
    if (result == SS_OK || result == SS_E_MEMORY) return result;
    return SS_E_SIZE;
}

}  // namespace SafeStore
