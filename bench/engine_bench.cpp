// Times the trace engine on this machine:
//   engine_bench.exe scan DB                 -> "scan <ms> <traces>" (load excluded)
//   engine_bench.exe walk FOLDER             -> "walk <ms> <entries>" (the bare folder walk)
//   engine_bench.exe regseed KEY COUNT       -> HKCU\KEY gets COUNT/2 values and COUNT/2 subkeys
//   engine_bench.exe regclear KEY
//   engine_bench.exe shred FILE PASSES       -> "shred <ms>"
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "EngineSession.h"
#include "base/UniqueResource.h"
#include "engine/FolderWalk.h"
#include "engine/RegistryWalk.h"
#include "engine/SecureDelete.h"
#include "engine/ShredderRandom.h"

namespace {

int Usage() {
    std::fwprintf(stderr, L"usage: engine_bench scan DB | walk FOLDER | regseed KEY COUNT | regclear KEY | "
                          L"shred FILE PASSES | regwalk KEY | wipe PATH PASSES [CANCEL_AT_PERCENT]\n");
    return 2;
}

int Scan(const std::wstring& database) {
    CTraceEngine engine(L"VelspritBench", L"Bench");
    engine.SetDatabasePath(database);
    CEngineSession session(engine);
    if (!session.Load()) return 1;
    const DWORD start = GetTickCount();
    if (!session.Scan()) return 1;
    const DWORD elapsed = GetTickCount() - start;
    std::printf("scan %lu %lu\n", static_cast<unsigned long>(elapsed), static_cast<unsigned long>(engine.GetTracesFound()));
    return 0;
}

int Walk(const std::wstring& folder) {
    struct Count final : IFolderWalkSink {
        unsigned long entries = 0;
        bool Cancelled() override { return false; }
        void FoundFile(const std::wstring&, const std::wstring&) override { ++entries; }
        void FoundFolder(const std::wstring&, const std::wstring&) override { ++entries; }
    } count;
    const DWORD start = GetTickCount();
    WalkFolder(folder, nullptr, count);
    std::printf("walk %lu %lu\n", static_cast<unsigned long>(GetTickCount() - start), count.entries);
    return 0;
}

// The registry scan's floor: the same walk, counting, without messages.
int RegWalk(const std::wstring& path) {
    struct Count final : IRegistryWalkSink {
        unsigned long entries = 0;
        bool Cancelled() override { return false; }
        void FoundKey(const std::wstring&, const std::wstring&) override { ++entries; }
        void FoundValue(const std::wstring&, const std::wstring&) override { ++entries; }
    } count;
    const DWORD start = GetTickCount();
    WalkRegistryKey(HKEY_CURRENT_USER, path, count);
    std::printf("regwalk %lu %lu\n", static_cast<unsigned long>(GetTickCount() - start), count.entries);
    return 0;
}

int RegSeed(const std::wstring& path, int count) {
    UniqueHKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr))
        return 1;
    for (int i = 0; i < count / 2; ++i) {
        const std::wstring name = L"entry" + std::to_wstring(i);
        const DWORD data = static_cast<DWORD>(i);
        RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
        UniqueHKey sub;
        RegCreateKeyExW(key.get(), name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, sub.put(), nullptr);
    }
    return 0;
}

// Wipes the free space of the volume holding `path` through the engine's job
// and prints the figures; cancels at `cancelAtPercent` when it is not 0.
int Wipe(const std::wstring& path, int passes, int cancelAtPercent) {
    CTraceEngine engine(L"VelspritBench", L"Bench");
    CEngineSession session(engine);
    const DWORD start = GetTickCount();
    if (!session.Wipe(path, passes, cancelAtPercent)) return 1;
    const WipeResult result = engine.GetWipeResult();
    std::printf("wipe %lu free %llu written %llu uncovered %llu files %lu cancelled %d error %lu\n",
                static_cast<unsigned long>(GetTickCount() - start), result.freeBefore, result.written,
                result.uncovered, static_cast<unsigned long>(result.files), result.cancelled ? 1 : 0,
                static_cast<unsigned long>(result.error));
    return result.error == ERROR_SUCCESS || result.written > 0 ? 0 : 1;
}

int Shred(const std::wstring& path, int passes) {
    CShredderRandom random;
    SecureDeleteContext context;
    context.passes = passes;
    context.random = &random;
    const DWORD start = GetTickCount();
    const bool ok = SecureDelete(path, false, context);
    std::printf("shred %lu\n", static_cast<unsigned long>(GetTickCount() - start));
    return ok ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"scan" && argc == 3) return Scan(argv[2]);
    if (command == L"walk" && argc == 3) return Walk(argv[2]);
    if (command == L"regwalk" && argc == 3) return RegWalk(argv[2]);
    if (command == L"regseed" && argc == 4) return RegSeed(argv[2], _wtoi(argv[3]));
    if (command == L"regclear" && argc == 3) return RegDeleteTreeW(HKEY_CURRENT_USER, argv[2]) ? 1 : 0;
    if (command == L"shred" && argc == 4) return Shred(argv[2], _wtoi(argv[3]));
    if (command == L"wipe" && (argc == 4 || argc == 5))
        return Wipe(argv[2], _wtoi(argv[3]), argc == 5 ? _wtoi(argv[4]) : 0);
    return Usage();
}
