#pragma once

// Numbers of the preferences, shared by the preferences store, the main window
// and the pages. The store answers only these; any other number reads as -1
// (numbers) or none (texts) and is ignored when set.
enum PrefId : int {
    PREF_PROGRAM_FOLDER = 0,        // text: folder of the program, ending in a backslash
    PREF_FIRST_RUN = 4,             // 1 until a preferences file has been written
    PREF_SUPPORT_URL = 5,           // text: support link with the affiliate suffix
    PREF_COMPANY_URL = 6,           // text: company link with the affiliate suffix
    PREF_HELP_URL = 7,              // text: help link with the affiliate suffix
    PREF_AUTO_CHECK_UPDATES = 9,    // 0/1
    PREF_ASK_BEFORE_DOWNLOAD = 10,  // 0/1
    PREF_ERASE_MODE = 12,           // overwrite passes of the shredder (1, 3 or 7)
    PREF_CLEAN_MODE = 13,           // overwrite passes when found traces are erased (0, 1, 3 or 7)
    PREF_LAST_UPDATE_CHECK = 14,    // asked for by the about page; the store does not answer it (-1)
    PREF_SCAN_ERASE_NO_SHOW = 16,   // 0/1: no confirmation before erasing scan results
    PREF_SHRED_NO_SHOW = 17,        // 0/1: no confirmation before shredding
    PREF_AUTO_CLEAN = 18,           // 0/1: a scan with results erases them on its own
};
