// The user's choices: enabled states of the catalogue's nodes and the
// whitelist, kept in CleanPreferences.db.
#include <algorithm>
#include <cwchar>
#include <pugixml.hpp>

#include "LegacyItemStates.h"
#include "TraceEngine.h"
#include "XmlBuffer.h"
#include "securestore/SafeStore.h"

namespace {

const wchar_t* Bool(uint8_t value) { return value ? L"true" : L"false"; }

bool ParseEnabled(const wchar_t* text) {
    switch (text[0]) {
    case L'1':
    case L'T':
    case L't':
    case L'Y':
    case L'y': return true;
    default: return false;
    }
}

void BuildDocument(const TraceCategory* catalogue, const std::vector<std::wstring>& whitelist,
                   pugi::xml_document& document) {
    pugi::xml_node root = document.append_child(L"scan_item_states");
    for (const TraceCategory* category = catalogue; category; category = category->next) {
        pugi::xml_node node = root.append_child(L"scan_item");
        node.append_attribute(L"category") = category->name;
        node.append_attribute(L"enabled") = Bool(category->enabled);
        for (const TraceApplication* application = category->firstApplication; application;
             application = application->next) {
            node = root.append_child(L"scan_item");
            node.append_attribute(L"category") = category->name;
            node.append_attribute(L"application") = application->name;
            node.append_attribute(L"enabled") = Bool(application->enabled);
            for (const TraceEntity* entity = application->firstEntity; entity; entity = entity->next) {
                node = root.append_child(L"scan_item");
                node.append_attribute(L"category") = category->name;
                node.append_attribute(L"application") = application->name;
                node.append_attribute(L"item") = entity->name;
                node.append_attribute(L"enabled") = Bool(entity->enabled);
            }
        }
    }
    for (const std::wstring& entry : whitelist) {
        pugi::xml_node item = root.append_child(L"whitelist_item");
        if (!entry.empty()) item.append_child(pugi::node_pcdata).set_value(entry.c_str());
    }
}

// Packs the document into a file beside `path` and then moves it over the
// old one, so that an interrupted save leaves the previous file whole.
bool WriteReplacing(const std::wstring& path, const CXMLBuffer& buffer) {
    using namespace SafeStore::IOInterface;
    const std::wstring temporary = path + L".new";
    SafeStore::SSResult result;
    {
        CSSFileOut file;
        CSSMemoryIn source(buffer.data(), buffer.size());
        result = file.Create(temporary.c_str());
        if (result == SafeStore::SS_OK)
            result = SafeStore::PackToFile(SafeStore::kPassphrase, &source, &file, SafeStore::kDefaultLevel);
    }
    if (result == SafeStore::SS_OK) {
        // The new bytes must be on the disk before the move makes them the
        // file: after a power cut the move could otherwise survive without
        // them, leaving an empty file where the old one was whole.
        UniqueFile written(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!written || !FlushFileBuffers(written.get())) result = SafeStore::SS_E_IO;
    }
    if (result == SafeStore::SS_OK &&
        MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

}  // namespace

bool CTraceEngine::SaveItemStates() {
    // A load replaces the catalogue (saving the states before it frees the
    // old one); every other job leaves the nodes and their enabled bytes as
    // they are, so they are read without waiting for the job.
    if (RunningJob() == JobKind::Load) return false;
    return SaveItemStatesNow();
}

bool CTraceEngine::SaveItemStatesNow() {
    const std::wstring path = GetItemStatesPath();
    if (path.empty()) return false;
    // With no catalogue (a load that failed) there are no states to keep,
    // and writing would throw away the ones on disk.
    if (!m_catalogue) return false;
    CXMLBuffer buffer;
    {
        pugi::xml_document document;
        BuildDocument(m_catalogue, GetWhitelist(), document);
        document.save(buffer, L"\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    }
    return WriteReplacing(path, buffer);
}

void CTraceEngine::LoadItemStates() {
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        m_whitelist.Clear();
    }
    const std::wstring path = GetItemStatesPath();
    if (path.empty()) return;

    std::string legacy;
    if (ReadLegacyItemStates(path, legacy)) {
        pugi::xml_document document;
        if (document.load_buffer(legacy.data(), legacy.size(), pugi::parse_default, pugi::encoding_auto))
            ApplyItemStateDocument(document.child(L"scan_item_states"), true);
    }

    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    using namespace SafeStore::IOInterface;
    CSSFileIn file;
    if (file.Open(path.c_str()) != SafeStore::SS_OK) return;
    uint8_t* plain = nullptr;
    uint64_t size = 0;
    {
        CSSMemoryOut memory(&plain, 4096);
        if (SafeStore::UnpackFromFile(SafeStore::kPassphrase, &file, &memory) != SafeStore::SS_OK ||
            memory.GetSize(&size) != SafeStore::SS_OK)
            size = 0;
    }
    SafeStore::UniqueBuffer owner(plain);
    if (!plain || size == 0) return;
    pugi::xml_document document;
    // A whitelist entry made only of spaces is kept: it is the element's only child.
    if (document.load_buffer(plain, static_cast<size_t>(size), pugi::parse_default | pugi::parse_ws_pcdata_single,
                             pugi::encoding_auto))
        ApplyItemStateDocument(document.child(L"scan_item_states"), false);
}

void CTraceEngine::ApplyItemStateDocument(const pugi::xml_node& root, bool legacy) {
    for (pugi::xml_node element = root.child(L"scan_item"); element; element = element.next_sibling(L"scan_item")) {
        const std::wstring category = element.attribute(L"category").value();
        if (category.empty()) continue;
        const std::wstring application = element.attribute(L"application").value();
        const std::wstring entity = element.attribute(L"item").value();
        const bool enabled = ParseEnabled(element.attribute(L"enabled").value());
        if (legacy) {
            const std::wstring prefix = LegacyApplicationPrefix(application);
            if (!prefix.empty()) ApplyItemStateEntry(category, prefix, entity, enabled);
        }
        ApplyItemStateEntry(category, application, entity, enabled);
    }
    if (legacy) return;
    std::lock_guard<std::mutex> state(m_stateLock);
    for (pugi::xml_node element = root.child(L"whitelist_item"); element;
         element = element.next_sibling(L"whitelist_item"))
        m_whitelist.Add(element.text().get());
}

void CTraceEngine::ApplyItemStateEntry(const std::wstring& category, const std::wstring& application,
                                       const std::wstring& entity, bool enabled) {
    EngineLockGuard guard(m_lock);
    const uint8_t value = enabled ? 1 : 0;
    for (TraceCategory* c = m_catalogue; c; c = c->next) {
        if (category != c->name) continue;
        if (application.empty()) {
            c->enabled = value;
            return;
        }
        for (TraceApplication* a = c->firstApplication; a; a = a->next) {
            if (!wcsstr(a->name, application.c_str())) continue;
            if (entity.empty()) {
                a->enabled = value;
                return;
            }
            for (TraceEntity* e = a->firstEntity; e; e = e->next) {
                if (entity == e->name) {
                    e->enabled = value;
                    return;
                }
            }
        }
    }
}

bool CTraceEngine::SetSelection(void* node, uint8_t value, bool withEnabled) {
    if (!node) return false;
    switch (RunningJob()) {
    case JobKind::None:
    case JobKind::Shred:
    case JobKind::Wipe:
        break;
    case JobKind::Scan:
        // The scan reads the enabled bytes as it goes; only has-results and
        // selected bytes may change under it.
        if (withEnabled) return false;
        break;
    default:
        return false;
    }
    std::lock_guard<std::mutex> state(m_stateLock);
    const HandleRef* ref = FindHandle(node);
    if (!ref) return false;
    auto setNode = [&](uint8_t& hasResults, uint8_t& enabledByte) {
        hasResults = value;
        if (withEnabled) enabledByte = value;
        return true;
    };
    switch (ref->level) {
    case 1: {
        auto* c = static_cast<TraceCategory*>(node);
        return setNode(c->hasResults, c->enabled);
    }
    case 2: {
        auto* a = static_cast<TraceApplication*>(node);
        return setNode(a->hasResults, a->enabled);
    }
    case 3: {
        auto* e = static_cast<TraceEntity*>(node);
        return setNode(e->hasResults, e->enabled);
    }
    case 4:
        return true;
    default:
        break;
    }
    auto& trace = *static_cast<FoundTrace*>(node);
    trace.selected = value;
    if (ref->entity && ref->entity->whitelistable) {
        if (value == 0) {
            m_whitelist.Add(trace.name);
        } else if (value == 1) {
            m_whitelist.Remove(trace.name);
        }
    }
    return true;
}
