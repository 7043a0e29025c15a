#pragma once
// Builds catalogue nodes from the definitions document.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "CatalogueArena.h"
#include "DelimitingTextStateMachine.h"
#include "EngineLock.h"
#include "TraceNodes.h"

// Attribute rules.
TraceItemType ParseItemType(const wchar_t* text);
TraceAction ParseAction(const wchar_t* text);
// "Default": disabled when the value begins with "0" or "n".
bool StartsEnabled(const wchar_t* text);
// "Whitelist": whitelistable when the value begins with "1".
bool IsWhitelistable(const wchar_t* text);

// Releases what a node holds outside the arena (images, their temporary
// files, found traces) for it and everything below it, and runs the
// destructors; the arena memory itself stays.
void DestroyCategory(TraceCategory* category);
void DestroyApplication(TraceApplication* application);
void DestroyEntity(TraceEntity* entity);

class CatalogueReader {
public:
    CatalogueReader(CatalogueArena& arena, DelimitingTextStateMachine& variables,
                    const std::vector<std::wstring>& restrictedFolders, const std::atomic<uint8_t>& cancel,
                    CEngineLock& lock);

    // Reads the Category children of the root in order, stopping when the
    // cancel request is set. `append` is called under the lock for each
    // category that keeps at least one application.
    void ReadCategories(const pugi::xml_node& root, const std::function<void(TraceCategory*)>& append);

private:
    TraceCategory* ReadCategory(const pugi::xml_node& element);
    TraceApplication* ReadApplication(const pugi::xml_node& element);
    TraceEntity* ReadEntity(const pugi::xml_node& element);
    // Returns the number of Item elements processed, kept or not.
    uint32_t ReadItems(const pugi::xml_node& entityElement, TraceEntity* entity);
    // Fills the item from its element; false when the item is to be dropped.
    bool ReadItem(const pugi::xml_node& element, TraceItemType type, TraceItem& item);

    const wchar_t* Copy(const std::wstring& text) { return m_arena.CopyString(text.data(), text.size()); }
    void ReadImage(const wchar_t* base64, const wchar_t*& path, Gdiplus::Image*& image);
    bool IsFixedDrive(const wchar_t* location);
    std::wstring Expanded(const wchar_t* text);

    CatalogueArena& m_arena;
    DelimitingTextStateMachine& m_variables;
    const std::vector<std::wstring>& m_restrictedFolders;
    const std::atomic<uint8_t>& m_cancel;
    CEngineLock& m_lock;
    // Drive roots already checked during this load (lower-cased) and whether
    // each is a fixed disk.
    std::map<std::wstring, bool> m_fixedDrives;
};
