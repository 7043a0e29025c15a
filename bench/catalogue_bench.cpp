// Generates and packs a large definitions database, then measures the
// catalogue load (from the file to 0x505) and the listing (to 0x514) through
// a real window, with the process's memory figures.
//
//   catalogue_bench [--no-images]
//
// The database has 20 categories of 25 applications (500), 10 entities each
// (5,000) and 10 items per entity (50,000); with images, every category and
// application carries a 16x16 bitmap.
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "engine/TraceEngine.h"
#include "securestore/SafeStore.h"

namespace {

constexpr int kCategories = 20;
constexpr int kApplicationsPerCategory = 25;
constexpr int kEntitiesPerApplication = 10;
constexpr int kItemsPerEntity = 10;
constexpr int kRuns = 3;

const wchar_t kCompany[] = L"VelspritBench";
const wchar_t kApp[] = L"Catalogue";

double Now() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

std::string Base64(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t block = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) block |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) block |= static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[(block >> 18) & 63];
        out += kAlphabet[(block >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(block >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[block & 63] : '=';
    }
    return out;
}

// A 16x16 32-bit bitmap file.
std::string Bitmap(unsigned seed) {
    std::string file(54 + 16 * 16 * 4, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    file[0] = 'B', file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 16);
    put32(22, 16);
    file[26] = 1, file[28] = 32;
    for (size_t i = 54; i < file.size(); ++i) file[i] = static_cast<char>((i * 7 + seed * 31) & 0xFF);
    return file;
}

std::string Definitions(bool images) {
    static const char* const kWords[] = {"Cache", "History", "Cookies", "Recent", "Logs", "Sessions", "Downloads",
                                         "Thumbnails", "Index", "Backups"};
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tessor_def version=\"12\" date=\"2026-12-12\">\n"
                      "\t<LocationVariables>\n"
                      "\t\t<LocationVariable Name=\"%VendorKey%\" Type=\"SYS\" Location=\"HKCU\\Software\\Vendors\" />\n"
                      "\t</LocationVariables>\n";
    char line[512];
    int item = 0;
    for (int c = 0; c < kCategories; ++c) {
        const std::string image = images ? " Image=\"" + Base64(Bitmap(c)) + "\"" : "";
        snprintf(line, sizeof line, "\t<Category Name=\"Category %d\" Help=\"Traces of group %d.\"", c, c);
        xml += line + image + ">\n";
        for (int a = 0; a < kApplicationsPerCategory; ++a) {
            const int id = c * kApplicationsPerCategory + a;
            const std::string appImage = images ? " Image=\"" + Base64(Bitmap(100 + id)) + "\"" : "";
            snprintf(line, sizeof line, "\t\t<Application Name=\"Vendor %d Product %d\"%s", id / 4, id,
                     id % 2 ? " InstallLocation=\"%programfiles%\\Vendor%d\"" : "");
            char withId[600];
            snprintf(withId, sizeof withId, line, id);
            xml += withId + appImage + ">\n";
            for (int e = 0; e < kEntitiesPerApplication; ++e) {
                snprintf(line, sizeof line,
                         "\t\t\t<Entity Name=\"%s %d\" Help=\"Removes the %s of product %d.\" Default=\"%d\" "
                         "Whitelist=\"%d\">\n",
                         kWords[e], e, kWords[(e + 3) % 10], id, e % 3 ? 1 : 0, e % 2);
                xml += line;
                for (int i = 0; i < kItemsPerEntity; ++i, ++item) {
                    const char* word = kWords[(item / 7) % 10];
                    switch (item % 5) {
                    case 0:
                        snprintf(line, sizeof line,
                                 "\t\t\t\t<Item Type=\"RegKey\" Location=\"%%VendorKey%%\\Vendor%d\\%s\\%d\" "
                                 "Action=\"All\" />\n",
                                 id, word, item);
                        break;
                    case 1:
                        snprintf(line, sizeof line,
                                 "\t\t\t\t<Item Type=\"RegValue\" Location=\"HKLM\\Software\\Vendor%d\\%s\" "
                                 "ValueName=\"Value%d\" Action=\"Delete\" />\n",
                                 id, word, item);
                        break;
                    case 2:
                        snprintf(line, sizeof line,
                                 "\t\t\t\t<Item Type=\"File\" Location=\"%%Appdata%%\\Vendor%d\\%s\\*.%d.log\" "
                                 "Action=\"Delete\" />\n",
                                 id, word, item);
                        break;
                    case 3:
                        snprintf(line, sizeof line,
                                 "\t\t\t\t<Item Type=\"Folder\" Location=\"%%localappdata%%\\Vendor%d\\%s%d\\\" "
                                 "Action=\"All\" />\n",
                                 id, word, item);
                        break;
                    default:
                        snprintf(line, sizeof line,
                                 "\t\t\t\t<Item Type=\"IniValue\" Location=\"%%Appdata%%\\Vendor%d\\settings.ini\" "
                                 "ValueName=\"[%s]Entry%d\" Action=\"Delete\" />\n",
                                 id, word, item);
                        break;
                    }
                    xml += line;
                }
                xml += "\t\t\t</Entity>\n";
            }
            xml += "\t\t</Application>\n";
        }
        xml += "\t</Category>\n";
    }
    xml += "</tessor_def>\n";
    return xml;
}

struct Receiver {
    int nodes = 0;
    bool loadDone = false;
    LPARAM loaded = 0;
    bool listDone = false;
};

LRESULT CALLBACK ReceiverProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* receiver = reinterpret_cast<Receiver*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (receiver) {
        if (message == WM_TRACE_ADD_NODES) receiver->nodes += reinterpret_cast<const TraceNodeBatch*>(lParam)->count;
        if (message == WM_TRACE_LOAD_DONE) receiver->loadDone = true, receiver->loaded = lParam;
        if (message == WM_TRACE_LIST_DONE) receiver->listDone = true;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Delivers messages until the flag is set; false after a minute without it.
// GetMessage would not do: it handles sent messages (the listing's end)
// without returning.
bool PumpUntil(const bool& flag) {
    const DWORD start = GetTickCount();
    while (!flag) {
        if (GetTickCount() - start > 60000) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    return true;
}

struct Memory {
    double privateMb;
    double workingSetMb;
    double peakWorkingSetMb;
};

Memory MemoryNow() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    const double mb = 1024.0 * 1024.0;
    // The committed private memory is the page-file usage.
    return Memory{counters.PagefileUsage / mb, counters.WorkingSetSize / mb, counters.PeakWorkingSetSize / mb};
}

std::wstring CommonFolder() {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
    return std::wstring(path) + L"\\" + kCompany;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool images = !(argc > 1 && !wcscmp(argv[1], L"--no-images"));
    setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string xml = Definitions(images);
    wprintf(L"generated %.1f MB of XML\n", xml.size() / 1e6);
    const std::wstring folder = CommonFolder() + L"\\" + kApp;
    {
        using namespace SafeStore::IOInterface;
        CSSFileOut out;
        CSSMemoryIn in(xml.data(), xml.size());
        if (out.Create((folder + L"\\privacy.db").c_str()) != SafeStore::SS_OK ||
            SafeStore::PackToFile(SafeStore::kPassphrase, &in, &out, SafeStore::kDefaultLevel) != SafeStore::SS_OK) {
            std::fputws(L"cannot write the database\n", stderr);
            return 2;
        }
    }
    wprintf(L"packed\n");
    WIN32_FILE_ATTRIBUTE_DATA packed{};
    GetFileAttributesExW((folder + L"\\privacy.db").c_str(), GetFileExInfoStandard, &packed);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ReceiverProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"CatalogueBench";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"CatalogueBench", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        std::fputws(L"cannot create the receiving window (is there a display?)\n", stderr);
        return 2;
    }
    Receiver receiver;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&receiver));

    const Memory before = MemoryNow();
    double bestLoad = 1e30, bestList = 1e30;
    Memory loaded{};
    size_t catalogueBytes = 0;
    {
        CTraceEngine engine(kCompany, kApp);
        for (int run = 0; run < kRuns; ++run) {
            // Each run loads into an empty engine, without item states to save.
            engine.ResetItemStates();
            receiver = Receiver{};
            double start = Now();
            if (!engine.LoadCatalogue(window)) return 3;
            if (!PumpUntil(receiver.loadDone)) {
                std::fwprintf(stderr, L"no end of load (worker running: %d)\n", engine.IsWorkerRunning());
                return 4;
            }
            const double load = Now() - start;
            if (receiver.loaded != 1) {
                std::fputws(L"the catalogue did not load\n", stderr);
                return 3;
            }
            loaded = MemoryNow();
            catalogueBytes = engine.GetCatalogueBytes();
            start = Now();
            if (!engine.ListCatalogue(window)) return 3;
            if (!PumpUntil(receiver.listDone)) return 4;
            const double list = Now() - start;
            if (load < bestLoad) bestLoad = load;
            if (list < bestList) bestList = list;
            wprintf(L"run %d: load %.1f ms, list %.1f ms (%d nodes)\n", run + 1, load, list, receiver.nodes);
        }
        engine.ResetItemStates();
    }
    const Memory after = MemoryNow();

    wprintf(L"database: %d categories, %d applications, %d entities, %d items%ls; XML %.1f MB, packed %.1f MB\n",
            kCategories, kCategories * kApplicationsPerCategory,
            kCategories * kApplicationsPerCategory * kEntitiesPerApplication,
            kCategories * kApplicationsPerCategory * kEntitiesPerApplication * kItemsPerEntity,
            images ? L", images on categories and applications" : L"", xml.size() / 1e6,
            packed.nFileSizeLow / 1e6);
    wprintf(L"load (file to 0x505): best %.1f ms\n", bestLoad);
    wprintf(L"list (to 0x514): best %.1f ms\n", bestList);
    wprintf(L"catalogue arena: %.2f MB\n", catalogueBytes / 1048576.0);
    wprintf(L"private memory: before the engine %.1f MB, with the catalogue %.1f MB, after freeing it %.1f MB\n",
            before.privateMb, loaded.privateMb, after.privateMb);
    wprintf(L"working set: with the catalogue %.1f MB, peak of the process %.1f MB\n", loaded.workingSetMb,
            after.peakWorkingSetMb);

    DestroyWindow(window);
    SHFILEOPSTRUCTW remove{};
    std::wstring doubleTerminated = CommonFolder() + L'\0';
    remove.wFunc = FO_DELETE;
    remove.pFrom = doubleTerminated.c_str();
    remove.fFlags = FOF_NO_UI;
    SHFileOperationW(&remove);
    return 0;
}
