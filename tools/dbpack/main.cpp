// dbpack: packs an XML document into a SafeStore container and back.
//
//   dbpack pack IN.xml OUT.db [--level N]
//   dbpack unpack IN.db OUT.xml
//   dbpack check IN.xml
//   dbpack doc IN.xml OUT.md
//
// Exit codes: 0 done, 1 usage, 2 bad input, 3 the output cannot be written.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <pugixml.hpp>
#include <string>

#include "securestore/SafeStore.h"
#include "engine/DefinitionsCheck.h"
#include "tools/defcheck/DefinitionsDoc.h"

using namespace SafeStore;
using namespace SafeStore::IOInterface;

namespace {

enum Exit { kDone = 0, kUsage = 1, kBadInput = 2, kWriteFailed = 3 };

const wchar_t kUsageText[] =
    L"usage: dbpack pack IN.xml OUT.db [--level N]\n"
    L"       dbpack unpack IN.db OUT.xml\n"
    L"       dbpack check IN.xml\n"
    L"       dbpack doc IN.xml OUT.md\n"
    L"\n"
    L"pack    checks that IN.xml is well-formed XML, compresses it (dictionary of\n"
    L"        N MiB, 1 to 64, default 16) and encrypts it into OUT.db\n"
    L"unpack  decrypts and decompresses IN.db and writes the XML to OUT.xml\n"
    L"check   checks the trace definitions in IN.xml and lists every fault with\n"
    L"        its line (exit code 2 when there is one)\n"
    L"doc     writes the readable list of the definitions in IN.xml to OUT.md\n";

const wchar_t* Describe(SSResult code) {
    switch (code) {
    case SS_E_SIZE: return L"the output cannot be sized";
    case SS_E_MAGIC: return L"not a container, or a different passphrase";
    case SS_E_MEMORY: return L"out of memory";
    case SS_E_IO: return L"read or write failed, or the data is damaged";
    case SS_E_ARG: return L"invalid or empty input";
    case SS_E_OPEN: return L"cannot open or create the file";
    case SS_E_NOTFOUND: return L"no such file";
    default: return L"failed";
    }
}

int Fail(int exitCode, const wchar_t* path, const wchar_t* what) {
    std::fwprintf(stderr, L"dbpack: %ls: %ls\n", path, what);
    return exitCode;
}

// Reads a whole file into memory, or returns false.
bool ReadWholeFile(const wchar_t* path, std::string& bytes) {
    CSSFileIn in;
    uint64_t size = 0;
    if (in.Open(path) != SS_OK || in.GetSize(&size) != SS_OK || size > 0x7FFFFFFF) return false;
    bytes.resize(static_cast<size_t>(size));
    uint32_t done = 0;
    return size == 0 || (in.Read(bytes.data(), static_cast<uint32_t>(size), &done) == SS_OK && done == size);
}

// Writes through a temporary file beside the target and then replaces it, so
// that a failure never leaves a half-written output behind.
template <typename Produce>
int WriteReplacing(const wchar_t* target, Produce produce) {
    const std::wstring temp = std::wstring(target) + L".tmp";
    SSResult result;
    {
        CSSFileOut out;
        result = out.Create(temp.c_str());
        if (result == SS_OK) result = produce(out);
    }
    if (result == SS_OK && !MoveFileExW(temp.c_str(), target, MOVEFILE_REPLACE_EXISTING)) result = SS_E_OPEN;
    if (result == SS_OK) return kDone;
    DeleteFileW(temp.c_str());
    return Fail(kWriteFailed, target, Describe(result));
}

int Pack(const wchar_t* inPath, const wchar_t* outPath, int level) {
    std::string xml;
    if (!ReadWholeFile(inPath, xml)) return Fail(kBadInput, inPath, L"cannot read the file");
    if (xml.empty()) return Fail(kBadInput, inPath, L"the file is empty");
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        wchar_t what[256];
        std::swprintf(what, 256, L"not well-formed XML (%hs at byte %ld)", parsed.description(),
                      static_cast<long>(parsed.offset));
        return Fail(kBadInput, inPath, what);
    }
    CSSMemoryIn source(xml.data(), xml.size());
    return WriteReplacing(outPath, [&](CSSFileOut& out) { return PackToFile(kPassphrase, &source, &out, level); });
}

int Unpack(const wchar_t* inPath, const wchar_t* outPath) {
    CSSFileIn in;
    SSResult result = in.Open(inPath);
    if (result != SS_OK) return Fail(kBadInput, inPath, Describe(result));
    uint8_t* plain = nullptr;
    CSSMemoryOut memory(&plain, 4096, 0, /*ownsBuffer=*/true);
    result = UnpackFromFile(kPassphrase, &in, &memory);
    if (result != SS_OK) return Fail(kBadInput, inPath, Describe(result));
    uint64_t size = 0;
    (void)memory.GetSize(&size);
    return WriteReplacing(outPath, [&](CSSFileOut& out) {
        uint32_t done = 0;
        return out.Write(plain, static_cast<uint32_t>(size), &done);
    });
}

// Loads a definitions file for checking or listing; reports why it cannot.
bool LoadDefinitions(const wchar_t* inPath, DefinitionsSource& source) {
    DefinitionProblem problem;
    if (source.Load(inPath, problem)) return true;
    std::fwprintf(stderr, L"%ls:%d: %ls\n", inPath, problem.line, problem.message.c_str());
    return false;
}

int Check(const wchar_t* inPath) {
    DefinitionsSource source;
    if (!LoadDefinitions(inPath, source)) return kBadInput;
    const std::vector<DefinitionProblem> problems = CheckDefinitions(source);
    for (const DefinitionProblem& problem : problems)
        std::fwprintf(stderr, L"%ls:%d: %ls\n", inPath, problem.line, problem.message.c_str());
    return problems.empty() ? kDone : kBadInput;
}

int Document(const wchar_t* inPath, const wchar_t* outPath) {
    DefinitionsSource source;
    if (!LoadDefinitions(inPath, source)) return kBadInput;
    const std::string text = DefinitionsMarkdown(source.document());
    return WriteReplacing(outPath, [&](CSSFileOut& out) {
        uint32_t done = 0;
        return text.empty() ? SS_OK : out.Write(text.data(), static_cast<uint32_t>(text.size()), &done);
    });
}

bool ParseLevel(const wchar_t* text, int& level) {
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    if (end == text || *end || value < 1 || value > kMaxLevel) return false;
    level = static_cast<int>(value);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && (!wcscmp(argv[1], L"--help") || !wcscmp(argv[1], L"-h"))) {
        std::fputws(kUsageText, stdout);
        return kDone;
    }
    if (argc == 4 && !wcscmp(argv[1], L"unpack")) return Unpack(argv[2], argv[3]);
    if (argc == 3 && !wcscmp(argv[1], L"check")) return Check(argv[2]);
    if (argc == 4 && !wcscmp(argv[1], L"doc")) return Document(argv[2], argv[3]);
    if ((argc == 4 || argc == 6) && !wcscmp(argv[1], L"pack")) {
        int level = kDefaultLevel;
        if (argc == 6 && (wcscmp(argv[4], L"--level") || !ParseLevel(argv[5], level))) {
            std::fputws(L"dbpack: --level takes a whole number from 1 to 64\n", stderr);
            return kUsage;
        }
        return Pack(argv[2], argv[3], level);
    }
    std::fputws(kUsageText, stderr);
    return kUsage;
}
