// Times the engine's secure deletion of one file:
//   shred_bench.exe shred FILE PASSES   -> "shred <ms>"
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "engine/SecureDelete.h"
#include "engine/ShredderRandom.h"

namespace {

int Usage() {
    std::fwprintf(stderr, L"usage: shred_bench shred FILE PASSES\n");
    return 2;
}

int Shred(const std::wstring& path, int passes) {
    CShredderRandom random;
    SecureDeleteContext context;
    context.passes = passes;
    context.random = &random;
    const DWORD start = GetTickCount();
    const bool ok = SecureDelete(path, false, context);
    const DWORD elapsed = GetTickCount() - start;
    std::printf("shred %lu\n", static_cast<unsigned long>(elapsed));
    return ok ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"shred") return Shred(argv[2], _wtoi(argv[3]));
    return Usage();
}
