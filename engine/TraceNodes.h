#pragma once
// The definition catalogue: categories hold applications, applications hold
// entities (kinds of trace), entities hold items (concrete locations). Each
// level is a singly linked list. Nodes and their strings live in the
// catalogue's arena (CatalogueArena.h); a node's address is the handle the
// windows receive in messages. String fields are never null ("" when absent).
#include <windows.h>

#include <cstdint>

#include "FoundTraceQueue.h"

namespace Gdiplus {
class Image;
}

enum TraceItemType : int32_t {
    kItemUnknown = -1,
    kItemNone = 0,
    kItemRegValue = 1,
    kItemRegKey = 2,
    kItemFile = 3,
    kItemFolder = 4,
    kItemIniValue = 5,
};

enum TraceAction : int32_t {
    kActionInvalid = 0,
    kActionDelete = 1,
    kActionAll = 2,
};

struct TraceItem {
    const wchar_t* target = L"";     // registry subkey, file pattern, folder or INI file
    const wchar_t* valueName = L"";  // registry value name, or [Section]Key for INI values
    HKEY root = nullptr;             // HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or none
    TraceItemType type = kItemNone;
    TraceAction action = kActionInvalid;
    FoundTraceQueue found;
    int32_t restricted = 0;
    TraceItem* next = nullptr;
};

struct TraceEntity {
    const wchar_t* name = L"";
    const wchar_t* help = L"";
    uint8_t enabled = 1;
    uint8_t hasResults = 1;
    uint8_t whitelistable = 0;
    uint8_t userDefined = 0;  // from the user's own definitions
    uint32_t foundCount = 0;
    TraceItem* firstItem = nullptr;
    TraceEntity* next = nullptr;
};

struct TraceApplication {
    const wchar_t* name = L"";
    const wchar_t* imagePath = L"";  // temporary file, deleted with the catalogue
    Gdiplus::Image* image = nullptr;
    // The program's executable names, lower case, separated by ";" ("" when
    // the definitions name none): while one runs, its traces are in use.
    const wchar_t* processes = L"";
    uint8_t enabled = 1;
    uint8_t hasResults = 1;
    uint8_t installed = 1;
    uint8_t userDefined = 0;  // from the user's own definitions
    uint32_t entityCount = 0;
    uint32_t foundCount = 0;
    TraceEntity* firstEntity = nullptr;
    TraceApplication* next = nullptr;
};

struct TraceCategory {
    const wchar_t* name = L"";
    const wchar_t* help = L"";
    const wchar_t* imagePath = L"";  // temporary file, deleted with the catalogue
    Gdiplus::Image* image = nullptr;
    uint8_t enabled = 1;
    uint8_t hasResults = 1;
    uint8_t userDefined = 0;  // added by the user's own definitions
    uint32_t applicationCount = 0;
    uint32_t foundCount = 0;
    uint32_t cleanedCount = 0;
    TraceApplication* firstApplication = nullptr;
    TraceCategory* next = nullptr;
};

// One add-node record; valid only during the message that carries it.
struct TraceNodeInfo {
    int32_t reserved;                // not written
    int32_t level;                   // 1 category, 2 application, 3 entity, 4 found trace
    const wchar_t* imagePath;        // category or application image file, or null
    const wchar_t* name;
    const wchar_t* help;             // category or entity help, or null
    const wchar_t* fullPath;         // folder and name of a found file, or null
    Gdiplus::Image* image;           // listing: the node's own; scan: a new one the receiver frees
    uint8_t selected;
    uint8_t secondFlag;              // 1 for applications when listing
    void* node;                      // the node, used as a handle in later calls
};

// A group of add-node records (WM_TRACE_ADD_NODES), in the order the nodes
// were found; valid only during the call.
struct TraceNodeBatch {
    uint32_t count;
    TraceNodeInfo* records;
};
