#include "LegacyItemStates.h"

#include <windows.h>

#include <cstring>
#include <minizip/unzip.h>

#include "base/UniqueResource.h"

namespace {

constexpr unsigned char kMask = 0xA7;
constexpr const char* kEntryName = "Clean";
constexpr int kIgnoreCase = 2;
// The document of a few thousand nodes is far below this.
constexpr ZPOS64_T kMaxEntrySize = 64u * 1024 * 1024;

// A read-only file in memory for minizip.
struct MemoryFile {
    const std::string* bytes;
    ZPOS64_T position;
};

voidpf ZCALLBACK MemoryOpen(voidpf opaque, const void*, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    return new (std::nothrow) MemoryFile{static_cast<const std::string*>(opaque), 0};
}

uLong ZCALLBACK MemoryRead(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* file = static_cast<MemoryFile*>(stream);
    const ZPOS64_T available = file->bytes->size() - file->position;
    const uLong count = static_cast<uLong>(size < available ? size : available);
    std::memcpy(buffer, file->bytes->data() + file->position, count);
    file->position += count;
    return count;
}

uLong ZCALLBACK MemoryWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK MemoryTell(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->position; }

long ZCALLBACK MemorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* file = static_cast<MemoryFile*>(stream);
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = file->bytes->size(); break;
    default: return -1;
    }
    if (offset > file->bytes->size() - base) return -1;
    file->position = base + offset;
    return 0;
}

int ZCALLBACK MemoryClose(voidpf, voidpf stream) {
    delete static_cast<MemoryFile*>(stream);
    return 0;
}

int ZCALLBACK MemoryError(voidpf, voidpf) { return 0; }

struct UnzipTraits {
    using Type = unzFile;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { unzClose(h); }
};

}  // namespace

bool ExtractLegacyItemStates(std::string bytes, std::string& xml) {
    bytes.resize(bytes.size() & ~static_cast<size_t>(1));
    for (char& byte : bytes) byte = static_cast<char>(static_cast<unsigned char>(byte) ^ kMask);

    zlib_filefunc64_def functions{};
    functions.zopen64_file = MemoryOpen;
    functions.zread_file = MemoryRead;
    functions.zwrite_file = MemoryWrite;
    functions.ztell64_file = MemoryTell;
    functions.zseek64_file = MemorySeek;
    functions.zclose_file = MemoryClose;
    functions.zerror_file = MemoryError;
    functions.opaque = &bytes;
    UniqueResource<UnzipTraits> archive(unzOpen2_64("memory", &functions));
    if (!archive || unzLocateFile(archive.get(), kEntryName, kIgnoreCase) != UNZ_OK) return false;

    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (info.uncompressed_size > kMaxEntrySize) return false;
    if (unzOpenCurrentFile(archive.get()) != UNZ_OK) return false;
    xml.assign(static_cast<size_t>(info.uncompressed_size), '\0');
    const int got = xml.empty() ? 0 : unzReadCurrentFile(archive.get(), xml.data(), static_cast<unsigned>(xml.size()));
    // A damaged entry fails its checksum here.
    const int closed = unzCloseCurrentFile(archive.get());
    if (got < 0 || static_cast<size_t>(got) != xml.size() || closed != UNZ_OK) {
        xml.clear();
        return false;
    }
    return true;
}

bool ReadLegacyItemStates(const std::wstring& path, std::string& xml) {
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 22 || size.QuadPart > 0x4000000) return false;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD done = 0;
    if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) || done != bytes.size())
        return false;
    return ExtractLegacyItemStates(std::move(bytes), xml);
}

std::wstring LegacyApplicationPrefix(const std::wstring& application) {
    const size_t dot = application.find(L'.');
    if (dot == std::wstring::npos || dot < 2) return std::wstring();
    return application.substr(0, dot - 1);
}
