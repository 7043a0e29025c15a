// Packs and unpacks a definitions-like XML document and prints the speed.
//
//   store_bench IN.xml OUT.db
//
// Prints one line per direction: "pack <seconds> <MB/s>" and
// "unpack <seconds> <MB/s>", MB/s counted on the XML size, best of 3 runs.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "securestore/SafeStore.h"

using namespace SafeStore;
using namespace SafeStore::IOInterface;

namespace {

double Now() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool ReadAll(const wchar_t* path, std::string& bytes) {
    CSSFileIn in;
    uint64_t size = 0;
    if (in.Open(path) != SS_OK || in.GetSize(&size) != SS_OK) return false;
    bytes.resize(static_cast<size_t>(size));
    uint32_t done = 0;
    return in.Read(bytes.data(), static_cast<uint32_t>(size), &done) == SS_OK && done == size;
}

template <typename Job>
double BestOf3(Job job) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const double start = Now();
        if (!job()) return -1;
        const double elapsed = Now() - start;
        if (elapsed < best) best = elapsed;
    }
    return best;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputws(L"usage: store_bench IN.xml OUT.db\n", stderr);
        return 1;
    }
    std::string xml;
    if (!ReadAll(argv[1], xml)) {
        std::fwprintf(stderr, L"cannot read %ls\n", argv[1]);
        return 2;
    }
    const double megabytes = static_cast<double>(xml.size()) / 1e6;

    const double pack = BestOf3([&] {
        CSSMemoryIn in(xml.data(), xml.size());
        CSSFileOut out;
        return out.Create(argv[2]) == SS_OK && PackToFile(kPassphrase, &in, &out, kDefaultLevel) == SS_OK;
    });
    std::string container;
    const double unpack = pack < 0 ? -1 : BestOf3([&] {
        if (!ReadAll(argv[2], container)) return false;
        uint8_t* out = nullptr;
        uint32_t length = 0;
        const SSResult result =
            UnpackBuffer(static_cast<uint32_t>(container.size()), reinterpret_cast<const uint8_t*>(container.data()),
                         &out, &length);
        UniqueBuffer owner(out);
        return result == SS_OK && length == xml.size();
    });
    // The two halves of unpacking on their own.
    uint8_t* plain = nullptr;
    uint32_t plainLength = 0;
    const double decrypt = BestOf3([&] {
        std::free(plain);
        return DecryptBuffer(reinterpret_cast<const uint8_t*>(container.data()),
                             static_cast<uint32_t>(container.size()), &plain, &plainLength) == SS_OK;
    });
    UniqueBuffer plainOwner(plain);
    const double decompress = BestOf3([&] {
        uint8_t* out = nullptr;
        uint32_t length = 0;
        const SSResult result = DecompressBuffer(plain, plainLength, &out, &length);
        UniqueBuffer owner(out);
        return result == SS_OK;
    });
    if (pack < 0 || unpack < 0 || decrypt < 0 || decompress < 0) {
        std::fputws(L"pack or unpack failed\n", stderr);
        return 3;
    }
    std::printf("pack %.3f %.1f\nunpack %.3f %.1f\n", pack, megabytes / pack, unpack, megabytes / unpack);
    std::printf("  of which decrypt %.3f, decompress %.3f (container %.2f MB)\n", decrypt, decompress,
                static_cast<double>(container.size()) / 1e6);
    return 0;
}
