#pragma once
// The plain C interface of the update service library Quillet3.dll, shared
// by the library stand-in and by the programs that bind it by name.
//
// Calling convention: every export and the progress callback are __stdcall
// (QUILLET_CALL). The exports are named without decoration ("USCreate").
// Strings are zero-terminated UTF-16. Every export returns a 32-bit integer;
// no exception crosses the interface in either direction.
//
// Threads: USDoAllUpdates and USDoNewProduct start the work on the library's
// own worker and return at once. The worker calls the sink's callback with
// (window, event, data); a nonzero return asks the library to stop. The
// caller keeps its window alive until the work has ended (event 2, and the
// end handle of event 6 signalled). The library copies the sink and the
// product list it is given, so the caller's copies may change meanwhile.
#include <windows.h>

#define QUILLET_CALL __stdcall

#ifdef __cplusplus
extern "C" {
#endif

typedef void* QuilletInstance;

typedef int(QUILLET_CALL* QuilletProgressCallback)(HWND window, int event, INT_PTR data);

typedef struct ProgressSink {
    QuilletProgressCallback callback;
    HWND window;
} ProgressSink;

// Events of the progress callback and what their data is.
enum QuilletEvent {
    QUILLET_EVENT_WARNING = 1,     // const wchar_t*: text to show as a warning
    QUILLET_EVENT_FINISHED = 2,    // flags QUILLET_FINISH_*
    QUILLET_EVENT_NOTHING = 3,     // no data
    QUILLET_EVENT_ITEM = 4,        // const ItemProgress*
    QUILLET_EVENT_REMOVE_ROW = 5,  // row to remove, QUILLET_ROW_ALL for every row
    QUILLET_EVENT_END_HANDLE = 6,  // HANDLE signalled when the work has ended
};

enum QuilletFinishFlags {
    QUILLET_FINISH_CLOSE = 1,    // close the window
    QUILLET_FINISH_RESTART = 2,  // a restart is required
};

enum QuilletRows {
    QUILLET_ROW_APPEND = -1,       // also QUILLET_ROW_ALL for event 5
    QUILLET_ROW_DOWNLOADING = -2,  // the row last reported downloading
    QUILLET_ROW_INSTALLING = -3,   // the row last reported installing
};
#define QUILLET_ROW_ALL (-1)

#define QUILLET_PERCENT_UNKNOWN (-1)    // progress not known: moving glow
#define QUILLET_PERCENT_UNCHANGED (-2)  // keep the row's percent

// Data of event 4. Status 0 leaves the row's status unchanged; 1 to 18 are
// the statuses the update window knows.
typedef struct ItemProgress {
    int row;
    const wchar_t* productName;
    int status;
    int percent;
} ItemProgress;

// One product for USDoNewProduct: six strings, 24 bytes.
typedef struct NewProductEntry {
    const wchar_t* appName;
    const wchar_t* parameters;
    const wchar_t* server;
    const wchar_t* address;
    const wchar_t* request;
    const wchar_t* version;
} NewProductEntry;

// The list as a contiguous array: first entry, one past the last, end of the
// reserved storage.
typedef struct NewProductList {
    const NewProductEntry* first;
    const NewProductEntry* last;
    const NewProductEntry* end;
} NewProductList;

typedef struct EmailRequest {
    int kind;  // 2
    const wchar_t* pagePath;
    int reserved;  // 0
    HWND parent;
    const wchar_t* url;
} EmailRequest;

// Entry points, as bound by name.
typedef int(QUILLET_CALL* USCreateFn)(QuilletInstance* instance);  // 0: success
typedef int(QUILLET_CALL* USDeleteFn)(QuilletInstance instance);
typedef int(QUILLET_CALL* USDoAllUpdatesFn)(QuilletInstance instance, const ProgressSink* sink);
typedef int(QUILLET_CALL* USDoNewProductFn)(QuilletInstance instance, const ProgressSink* sink,
                                            const NewProductList* products);
typedef int(QUILLET_CALL* USDoNagFn)(QuilletInstance instance);
typedef int(QUILLET_CALL* USShowUpdatesSettingsDialogFn)(QuilletInstance instance, HWND parent);
typedef int(QUILLET_CALL* USDoSelfUpdateFn)(QuilletInstance instance);
typedef int(QUILLET_CALL* USDoAllUpdatesWithUIFn)(QuilletInstance instance);
typedef int(QUILLET_CALL* USDoAllUpdatesWithUIExFn)(QuilletInstance instance, int flag);
typedef int(QUILLET_CALL* USInitUnsFn)(QuilletInstance instance);
typedef int(QUILLET_CALL* CollectEmailFn)(const EmailRequest* request);

#ifdef __cplusplus
}
#endif
