// Compression steps of the container: LZMA1 with the 13-byte "alone" header
// (properties byte, 32-bit dictionary size, 64-bit real size) and no end
// marker, through liblzma's raw LZMA1EXT filter.
#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "SSGuard.h"
#include "SafeStore.h"

namespace SafeStore {
namespace {

constexpr uint32_t kHeaderSize = 13;
constexpr uint32_t kChunk = 1 << 20;
// The output of DecompressBuffer starts at most this large and grows while
// data arrives, so a header that claims a huge size costs nothing up front.
constexpr uint64_t kInitialOutput = 16u << 20;

// Working buffers: a chunk, or less for less data, so that small documents
// (the item states are a few kilobytes) need no large blocks.
size_t WorkBufferSize(uint64_t dataSize) { return static_cast<size_t>(std::clamp<uint64_t>(dataSize, 4096, kChunk)); }

struct LzmaStream {
    lzma_stream strm = LZMA_STREAM_INIT;
    LzmaStream() = default;
    ~LzmaStream() { lzma_end(&strm); }
    LzmaStream(const LzmaStream&) = delete;
    LzmaStream& operator=(const LzmaStream&) = delete;
};

// Gives the coder the next chunk of the input once it has used the last one.
SSResult Refill(ISSInput& input, LzmaStream& stream, std::vector<uint8_t>& buffer, uint64_t& unread) {
    if (stream.strm.avail_in != 0 || unread == 0) return SS_OK;
    const auto take = static_cast<uint32_t>(std::min<uint64_t>(unread, buffer.size()));
    const SSResult result = ReadExactly(input, buffer.data(), take);
    if (result != SS_OK) return result;
    stream.strm.next_in = buffer.data();
    stream.strm.avail_in = take;
    unread -= take;
    return SS_OK;
}

SSResult CoderResult(lzma_ret ret) { return ret == LZMA_MEM_ERROR ? SS_E_MEMORY : SS_E_IO; }

struct AloneHeader {
    lzma_options_lzma options{};
    uint64_t size = 0;
};

void WriteHeader(uint8_t* out, const lzma_options_lzma& options, uint32_t dictionarySize, uint64_t size) {
    out[0] = static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc);
    for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<uint8_t>(dictionarySize >> (8 * i));
    for (int i = 0; i < 8; ++i) out[5 + i] = static_cast<uint8_t>(size >> (8 * i));
}

// Reads the properties of a header; the decoder checks whatever values it holds.
bool ReadHeader(const uint8_t* in, AloneHeader& header) {
    uint32_t props = in[0];
    if (props >= 9 * 5 * 5) return false;
    lzma_lzma_preset(&header.options, LZMA_PRESET_DEFAULT);
    header.options.lc = props % 9;
    props /= 9;
    header.options.lp = props % 5;
    header.options.pb = props / 5;
    header.options.dict_size = 0;
    for (int i = 3; i >= 0; --i) header.options.dict_size = (header.options.dict_size << 8) | in[1 + i];
    header.size = 0;
    for (int i = 7; i >= 0; --i) header.size = (header.size << 8) | in[5 + i];
    return true;
}

// Starts a raw LZMA1 decoder for a stream of the header's size. A stream that
// ends with an end marker after exactly that size is accepted as well.
lzma_ret StartDecoder(LzmaStream& stream, AloneHeader& header) {
    if (header.size == UINT64_MAX) return LZMA_OPTIONS_ERROR;  // the store always writes the real size
    // A dictionary larger than the output is never used; capping it keeps a
    // hostile header from reserving gigabytes.
    const uint64_t useful = std::max<uint64_t>(header.size, LZMA_DICT_SIZE_MIN);
    if (header.options.dict_size > useful) header.options.dict_size = static_cast<uint32_t>(useful);
    if (header.options.dict_size < LZMA_DICT_SIZE_MIN) header.options.dict_size = LZMA_DICT_SIZE_MIN;
    header.options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(header.options, header.size);
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &header.options}, {LZMA_VLI_UNKNOWN, nullptr}};
    return lzma_raw_decoder(&stream.strm, filters);
}

}  // namespace

SSResult CompressStream(ISSInput* input, ISSOutput* output, int level) {
    if (!input || !output) return SS_E_ARG;
    if (level < 1 || level > kMaxLevel) return SS_E_ARG;
    return Guarded([&]() -> SSResult {
        uint64_t size = 0;
        SSResult result = SizeAndRewind(*input, size);
        if (result != SS_OK) return result;

        lzma_options_lzma options;
        lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT);
        // The header states the format's dictionary of `level` MiB. The
        // encoder needs no more than the input holds: its match finder
        // takes about ten times the dictionary in one block, which a
        // fragmented 32-bit process may not have for a 16 MiB dictionary.
        const uint32_t headerDictionary = static_cast<uint32_t>(level) << 20;
        options.dict_size =
            static_cast<uint32_t>(std::clamp<uint64_t>(size, LZMA_DICT_SIZE_MIN, headerDictionary));
        options.lc = 3;
        options.lp = 0;
        options.pb = 2;
        options.nice_len = 128;
        options.mode = LZMA_MODE_NORMAL;
        options.mf = LZMA_MF_BT4;
        options.depth = 0;
        options.ext_flags = 0;  // no end marker: the header carries the size
        lzma_set_ext_size(options, size);

        LzmaStream stream;
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_ret ret = lzma_raw_encoder(&stream.strm, filters);
        if (ret != LZMA_OK) return CoderResult(ret);

        uint8_t header[kHeaderSize];
        WriteHeader(header, options, headerDictionary, size);
        result = WriteAll(*output, header, kHeaderSize);
        if (result != SS_OK) return result;

        std::vector<uint8_t> in(WorkBufferSize(size)), out(WorkBufferSize(size));
        uint64_t unread = size;
        stream.strm.next_out = out.data();
        stream.strm.avail_out = out.size();
        for (;;) {
            result = Refill(*input, stream, in, unread);
            if (result != SS_OK) return result;
            ret = lzma_code(&stream.strm, unread == 0 ? LZMA_FINISH : LZMA_RUN);
            if (stream.strm.avail_out == 0 || ret == LZMA_STREAM_END) {
                result = WriteAll(*output, out.data(), static_cast<uint32_t>(out.size() - stream.strm.avail_out));
                if (result != SS_OK) return result;
                stream.strm.next_out = out.data();
                stream.strm.avail_out = out.size();
            }
            if (ret == LZMA_STREAM_END) return SS_OK;
            if (ret != LZMA_OK) return CoderResult(ret);
        }
    });
}

SSResult DecompressStream(ISSInput* input, ISSOutput* output) {
    if (!input || !output) return SS_E_ARG;
    return Guarded([&]() -> SSResult {
        uint64_t inputSize = 0;
        SSResult result = SizeAndRewind(*input, inputSize);
        if (result != SS_OK) return result;
        if (inputSize < kHeaderSize) return SS_E_IO;

        uint8_t raw[kHeaderSize];
        result = ReadExactly(*input, raw, kHeaderSize);
        if (result != SS_OK) return result;
        AloneHeader header;
        if (!ReadHeader(raw, header)) return SS_E_IO;
        LzmaStream stream;
        lzma_ret ret = StartDecoder(stream, header);
        if (ret != LZMA_OK) return CoderResult(ret);

        std::vector<uint8_t> in(WorkBufferSize(inputSize)), out(WorkBufferSize(header.size));
        uint64_t unread = inputSize - kHeaderSize;
        uint64_t produced = 0;
        for (;;) {
            result = Refill(*input, stream, in, unread);
            if (result != SS_OK) return result;
            stream.strm.next_out = out.data();
            stream.strm.avail_out = out.size();
            ret = lzma_code(&stream.strm, unread == 0 ? LZMA_FINISH : LZMA_RUN);
            const auto got = static_cast<uint32_t>(out.size() - stream.strm.avail_out);
            if (got) {
                result = WriteAll(*output, out.data(), got);
                if (result != SS_OK) return result;
                produced += got;
            }
            if (ret == LZMA_STREAM_END) return produced == header.size ? SS_OK : SS_E_IO;
            if (ret != LZMA_OK) return CoderResult(ret);
        }
    });
}

SSResult DecompressBuffer(const uint8_t* data, uint32_t length, uint8_t** out, uint32_t* outLength) {
    if (!data || !out || !outLength || length == 0) return SS_E_ARG;
    *out = nullptr;
    *outLength = 0;
    return Guarded([&]() -> SSResult {
        if (length < kHeaderSize) return SS_E_IO;
        AloneHeader header;
        if (!ReadHeader(data, header)) return SS_E_IO;
        header.size &= 0xFFFFFFFFu;  // only the low 32 bits count here
        LzmaStream stream;
        lzma_ret ret = StartDecoder(stream, header);
        if (ret != LZMA_OK) return CoderResult(ret);

        const uint64_t expected = header.size;
        uint64_t capacity = std::min(expected, kInitialOutput);
        UniqueBuffer buffer(static_cast<uint8_t*>(std::malloc(capacity ? capacity : 1)));
        if (!buffer) return SS_E_MEMORY;
        stream.strm.next_in = data + kHeaderSize;
        stream.strm.avail_in = length - kHeaderSize;
        uint64_t produced = 0;
        for (;;) {
            if (produced == capacity && capacity < expected) {
                capacity = std::min(expected, capacity * 2);
                auto* grown = static_cast<uint8_t*>(std::realloc(buffer.get(), capacity));
                if (!grown) return SS_E_MEMORY;
                buffer.release();
                buffer.reset(grown);
            }
            stream.strm.next_out = buffer.get() + produced;
            stream.strm.avail_out = capacity - produced;
            ret = lzma_code(&stream.strm, LZMA_FINISH);
            produced = capacity - stream.strm.avail_out;
            if (ret == LZMA_STREAM_END) break;
            if (ret != LZMA_OK) return CoderResult(ret);
        }
        // A stream that ends before its stated size is damaged.
        if (produced != expected) return SS_E_IO;
        *outLength = static_cast<uint32_t>(produced);
        *out = buffer.release();
        return SS_OK;
    });
}

}  // namespace SafeStore
