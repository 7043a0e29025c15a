// Measures the results tree at scale under Wine: inserting 1,000, 10,000 and
// 100,000 item rows (one message per row, and in batches), toggling and
// ticking the whole tree, a full repaint, scrolling from top to bottom by
// pages, find-by-id, and the process's memory with 100,000 rows.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ui/Dpi.h"
#include "ui/ScanTree.h"
#include "ui/SkinSession.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double Time(F f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
    // Wine leaves PrivateUsage at 0; the commit charge is the same figure.
    return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

NODE_DATA* ItemData(int i) {
    auto* data = new NODE_DATA;
    data->level = 4;
    data->id = 1000 + i;
    wchar_t name[160];
    swprintf(name, 160, L"C:\\Users\\dana\\AppData\\Local\\Fox Browser\\Profiles\\k3x9v2.default\\cache2\\entries\\%08X%08X",
             0x3A7C19E4u * (i + 1), 0x9F01B2C3u ^ (i * 7919u));
    data->text = name;
    return data;
}

TreeNode* InsertOne(HWND tree, TreeNode* parent, NODE_DATA* data, bool expanded) {
    TreeInsertInfo info{parent, static_cast<BYTE>(expanded), 1, 1, data};
    return reinterpret_cast<TreeNode*>(SendMessageW(tree, WM_TREE_INSERT_NODE, reinterpret_cast<WPARAM>(&info), 0));
}

struct Parents {
    TreeNode* category;
    TreeNode* application;
    TreeNode* entity;
};

Parents MakeParents(CScanTree& tree) {
    HWND w = tree.Window();
    auto make = [](int level, INT_PTR id, const wchar_t* text) {
        auto* d = new NODE_DATA;
        d->level = level;
        d->id = id;
        d->text = text;
        return d;
    };
    Parents p{};
    p.category = InsertOne(w, tree.Model().Root(), make(1, 1, L"Internet"), true);
    p.application = InsertOne(w, p.category, make(2, 2, L"Fox Browser"), true);
    p.entity = InsertOne(w, p.application, make(3, 3, L"Cache"), true);
    return p;
}

// Inserts rows one message each, pumping (and so painting) every 100 rows,
// as the page does while the engine reports. Returns ms per 1,000 rows of
// the first and the last 1,000.
void InsertSingly(CScanTree& tree, int rows) {
    tree.Clear();
    const Parents p = MakeParents(tree);
    const auto start = Clock::now();
    auto block = start;
    double first = 0, last = 0;
    for (int i = 0; i < rows; ++i) {
        InsertOne(tree.Window(), p.entity, ItemData(i), false);
        if (i % 100 == 99) Pump();
        if (i % 1000 == 999) {
            const double ms = MsSince(block);
            if (i == 999) first = ms;
            last = ms;
            block = Clock::now();
        }
    }
    Pump();
    const double total = MsSince(start);
    std::printf("insert %7d rows, one message each: %8.1f ms, %6.2f ms per 1,000 (first 1,000: %.2f, last 1,000: %.2f)\n",
                rows, total, total * 1000 / rows, first, last);
    std::fflush(stdout);
}

void InsertBatched(CScanTree& tree, int rows, int batchSize) {
    tree.Clear();
    const Parents p = MakeParents(tree);
    const auto start = Clock::now();
    std::vector<TreeBatchRecord> records;
    for (int i = 0; i < rows; i += batchSize) {
        records.clear();
        for (int j = i; j < std::min(rows, i + batchSize); ++j)
            records.push_back({TreeInsertInfo{p.entity, 0, 1, 1, ItemData(j)}, -1, nullptr});
        TreeInsertBatch batch{records.data(), static_cast<UINT>(records.size())};
        SendMessageW(tree.Window(), WM_TREE_INSERT_NODES, reinterpret_cast<WPARAM>(&batch), 0);
        Pump();
    }
    const double total = MsSince(start);
    std::printf("insert %7d rows, batches of %d:     %8.1f ms, %6.2f ms per 1,000\n", rows, batchSize, total,
                total * 1000 / rows);
}

}  // namespace

int wmain() {
    EnablePerMonitorDpiAwareness();
    CSkinSession session;
    if (!session.ok()) {
        std::fprintf(stderr, "the skin was not found beside the program\n");
        return 1;
    }
    int status = 0;
    {
        HWND frame = CreateWindowExW(0, L"STATIC", L"tree bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600,
                                     700, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        CScanTree tree;
        tree.SetCountedLevel(4);
        if (!tree.Create(frame, RECT{0, 0, 600, 700}, 1033)) return 2;
        tree.SetCountMode(1);
        Pump();

        {
            // Memory first, while the heap holds nothing freed that a new
            // tree could reuse.
            const SIZE_T before = PrivateBytes();
            const Parents p = MakeParents(tree);
            for (int i = 0; i < 100000; ++i) InsertOne(tree.Window(), p.entity, ItemData(i), false);
            Pump();
            const SIZE_T after = PrivateBytes();
            std::printf("memory: %.1f MB private for 100,000 rows, %.0f bytes per row\n",
                        (after - before) / 1048576.0, static_cast<double>(after - before) / 100000);
        }
        {
            CTreeModel model;
            auto* d = new NODE_DATA;
            d->level = 3;
            TreeNode* entity = model.Insert(model.Root(), true, true, true, std::unique_ptr<NODE_DATA>(d));
            const double ms = Time([&] {
                for (int i = 0; i < 100000; ++i) model.Insert(entity, false, true, true, std::unique_ptr<NODE_DATA>(ItemData(i)));
            });
            std::printf("model alone: 100,000 rows in %.1f ms\n", ms);
            std::fflush(stdout);
        }
        for (int rows : {1000, 10000, 100000}) InsertSingly(tree, rows);
        for (int rows : {1000, 10000, 100000}) InsertBatched(tree, rows, 500);

        // The 100,000-row tree, built afresh for the measurements below.
        tree.Clear();
        Pump();
        const Parents p = MakeParents(tree);
        for (int i = 0; i < 100000; ++i) InsertOne(tree.Window(), p.entity, ItemData(i), false);
        Pump();

        HWND w = tree.Window();
        const double repaint =
            Time([&] {
                for (int i = 0; i < 20; ++i) RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            }) / 20;
        std::printf("full repaint: %.2f ms\n", repaint);

        tree.SetCurrent(p.category, false, false);
        const double collapse = Time([&] {
            SendMessageW(w, WM_KEYDOWN, VK_LEFT, 0);
            UpdateWindow(w);
        });
        const double expand = Time([&] {
            SendMessageW(w, WM_KEYDOWN, VK_RIGHT, 0);
            UpdateWindow(w);
        });
        const double untick = Time([&] {
            SendMessageW(w, WM_KEYDOWN, VK_SPACE, 0);
            UpdateWindow(w);
        });
        const double tick = Time([&] {
            SendMessageW(w, WM_KEYDOWN, VK_SPACE, 0);
            UpdateWindow(w);
        });
        std::printf("toggle the whole tree: collapse %.2f ms, expand %.2f ms; untick %.2f ms, tick %.2f ms\n", collapse,
                    expand, untick, tick);
        if (p.category->data->selected != 100000) {
            std::printf("unexpected count %d\n", p.category->data->selected);
            status = 3;
        }

        int pages = 0;
        const double scroll = Time([&] {
            SendMessageW(w, WM_VSCROLL, SB_TOP, 0);
            for (int last = -1; tree.ScrollPos() != last; ++pages) {
                last = tree.ScrollPos();
                SendMessageW(w, WM_VSCROLL, SB_PAGEDOWN, 0);
            }
        });
        std::printf("scroll top to bottom: %d pages in %.1f ms, %.3f ms per page\n", pages, scroll, scroll / pages);
        const double toEnd = Time([&] {
            SendMessageW(w, WM_VSCROLL, SB_TOP, 0);
            SendMessageW(w, WM_KEYDOWN, VK_END, 0);
        });
        std::printf("jump to the end: %.2f ms\n", toEnd);

        std::mt19937 random(3);
        int found = 0;
        const int lookups = 100000;
        const double find = Time([&] {
            for (int i = 0; i < lookups; ++i) found += tree.FindById(1000 + static_cast<int>(random() % 100000)) != nullptr;
        });
        std::printf("find by id: %.3f us per lookup (%d of %d found)\n", find * 1000 / lookups, found, lookups);
        DestroyWindow(frame);
    }
    return status;
}
