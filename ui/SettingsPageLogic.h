#pragma once

// The settings page's erase methods: entries 0 to 3 of its list stand for
// 0, 1, 3 and 7 overwrite passes.
inline int EraseMethodPasses(int entry) {
    static const int passes[] = {0, 1, 3, 7};
    return entry >= 0 && entry < 4 ? passes[entry] : 3;
}
// The entry that shows a stored pass count: 0, 1 and 7 their own, any
// other count the 3-pass entry.
inline int EraseMethodEntry(int passes) {
    switch (passes) {
    case 0: return 0;
    case 1: return 1;
    case 7: return 3;
    default: return 2;
    }
}
