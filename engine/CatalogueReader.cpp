#include "CatalogueReader.h"

#include <windows.h>

#include <cwchar>

#include "CatalogueImages.h"
#include "LocationVariables.h"
#include "RegistryPath.h"
#include "ShellFolders.h"
#include "base/PathText.h"

TraceItemType ParseItemType(const wchar_t* text) {
    static const struct {
        const wchar_t* name;
        TraceItemType type;
    } kTypes[] = {{L"RegValue", kItemRegValue},
                  {L"RegKey", kItemRegKey},
                  {L"File", kItemFile},
                  {L"Folder", kItemFolder},
                  {L"IniValue", kItemIniValue}};
    for (const auto& entry : kTypes)
        if (!std::wcscmp(text, entry.name)) return entry.type;
    return kItemUnknown;
}

TraceAction ParseAction(const wchar_t* text) {
    if (!std::wcscmp(text, L"Delete")) return kActionDelete;
    if (!std::wcscmp(text, L"All")) return kActionAll;
    return kActionInvalid;
}

bool StartsEnabled(const wchar_t* text) { return text[0] != L'0' && text[0] != L'n'; }

bool IsWhitelistable(const wchar_t* text) { return text[0] == L'1'; }

void DestroyEntity(TraceEntity* entity) {
    for (TraceItem* item = entity->firstItem; item;) {
        TraceItem* next = item->next;
        item->~TraceItem();
        item = next;
    }
    entity->~TraceEntity();
}

void DestroyApplication(TraceApplication* application) {
    for (TraceEntity* entity = application->firstEntity; entity;) {
        TraceEntity* next = entity->next;
        DestroyEntity(entity);
        entity = next;
    }
    ReleaseImage(application->image, application->imagePath);
    application->~TraceApplication();
}

void DestroyCategory(TraceCategory* category) {
    for (TraceApplication* application = category->firstApplication; application;) {
        TraceApplication* next = application->next;
        DestroyApplication(application);
        application = next;
    }
    ReleaseImage(category->image, category->imagePath);
    category->~TraceCategory();
}

CatalogueReader::CatalogueReader(CatalogueArena& arena, DelimitingTextStateMachine& variables,
                                 const std::vector<std::wstring>& restrictedFolders,
                                 const std::atomic<uint8_t>& cancel, CEngineLock& lock)
    : m_arena(arena), m_variables(variables), m_restrictedFolders(restrictedFolders), m_cancel(cancel), m_lock(lock) {}

void CatalogueReader::ReadCategories(const pugi::xml_node& root,
                                     const std::function<void(TraceCategory*)>& append) {
    for (pugi::xml_node element = root.child(L"Category"); element && !m_cancel.load();
         element = element.next_sibling(L"Category")) {
        const CatalogueArena::Mark mark = m_arena.GetMark();
        TraceCategory* category = ReadCategory(element);
        if (category->applicationCount > 0) {
            EngineLockGuard guard(m_lock);
            append(category);
        } else {
            DestroyCategory(category);
            m_arena.Rollback(mark);
        }
    }
}

TraceCategory* CatalogueReader::ReadCategory(const pugi::xml_node& element) {
    auto* category = m_arena.New<TraceCategory>();
    category->name = m_arena.CopyString(element.attribute(L"Name").value());
    category->help = m_arena.CopyString(element.attribute(L"Help").value());
    ReadImage(element.attribute(L"Image").value(), category->imagePath, category->image);
    TraceApplication* last = nullptr;
    for (pugi::xml_node child = element.child(L"Application"); child; child = child.next_sibling(L"Application")) {
        if (!*child.attribute(L"Name").value()) continue;
        const CatalogueArena::Mark mark = m_arena.GetMark();
        TraceApplication* application = ReadApplication(child);
        if (application->entityCount == 0) {
            DestroyApplication(application);
            m_arena.Rollback(mark);
            continue;
        }
        EngineLockGuard guard(m_lock);
        (last ? last->next : category->firstApplication) = application;
        last = application;
        ++category->applicationCount;
    }
    return category;
}

TraceApplication* CatalogueReader::ReadApplication(const pugi::xml_node& element) {
    auto* application = m_arena.New<TraceApplication>();
    application->name = m_arena.CopyString(element.attribute(L"Name").value());
    ReadImage(element.attribute(L"Image").value(), application->imagePath, application->image);
    const wchar_t* installLocation = element.attribute(L"InstallLocation").value();
    if (*installLocation) {
        const std::wstring path = Expanded(installLocation);
        application->installed = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
    }
    application->enabled = StartsEnabled(element.attribute(L"Default").value()) ? 1 : 0;
    application->processes = m_arena.CopyString(ToLowerText(element.attribute(L"Process").value()).c_str());
    TraceEntity* last = nullptr;
    for (pugi::xml_node child = element.child(L"Entity"); child; child = child.next_sibling(L"Entity")) {
        if (!*child.attribute(L"Name").value()) continue;
        const CatalogueArena::Mark mark = m_arena.GetMark();
        TraceEntity* entity = ReadEntity(child);
        if (!entity) {
            m_arena.Rollback(mark);
            continue;
        }
        EngineLockGuard guard(m_lock);
        (last ? last->next : application->firstEntity) = entity;
        last = entity;
        ++application->entityCount;
    }
    return application;
}

TraceEntity* CatalogueReader::ReadEntity(const pugi::xml_node& element) {
    auto* entity = m_arena.New<TraceEntity>();
    entity->name = m_arena.CopyString(element.attribute(L"Name").value());
    entity->help = m_arena.CopyString(element.attribute(L"Help").value());
    entity->enabled = StartsEnabled(element.attribute(L"Default").value()) ? 1 : 0;
    entity->whitelistable = IsWhitelistable(element.attribute(L"Whitelist").value()) ? 1 : 0;
    if (ReadItems(element, entity) > 0) return entity;
    DestroyEntity(entity);
    return nullptr;
}

uint32_t CatalogueReader::ReadItems(const pugi::xml_node& entityElement, TraceEntity* entity) {
    uint32_t processed = 0;
    TraceItem* last = nullptr;
    for (pugi::xml_node element = entityElement.child(L"Item"); element; element = element.next_sibling(L"Item")) {
        const TraceItemType type = ParseItemType(element.attribute(L"Type").value());
        const wchar_t* location = element.attribute(L"Location").value();
        // Files and folders on removable, network or missing drives are left
        // out altogether.
        if ((type == kItemFile || type == kItemFolder) && location[0] != L'%' && !IsFixedDrive(location)) continue;
        ++processed;
        TraceItem item;
        if (!ReadItem(element, type, item)) continue;
        auto* kept = m_arena.New<TraceItem>();
        kept->target = item.target;
        kept->valueName = item.valueName;
        kept->root = item.root;
        kept->type = item.type;
        kept->action = item.action;
        kept->restricted = item.restricted;
        (last ? last->next : entity->firstItem) = kept;
        last = kept;
    }
    return processed;
}

bool CatalogueReader::ReadItem(const pugi::xml_node& element, TraceItemType type, TraceItem& item) {
    item.type = type;
    const std::wstring location = Expanded(element.attribute(L"Location").value());
    item.action = ParseAction(element.attribute(L"Action").value());
    const wchar_t* valueName = element.attribute(L"ValueName").value();
    switch (type) {
    case kItemRegValue:
    case kItemRegKey: {
        RegistryPath path;
        if (!ParseRegistryPath(location, path) || (type == kItemRegValue && !*valueName)) {
            item.action = kActionInvalid;
            break;
        }
        if (item.action == kActionInvalid) break;
        item.root = path.root;
        item.target = Copy(path.subkey);
        if (type == kItemRegValue) item.valueName = m_arena.CopyString(valueName);
        break;
    }
    case kItemFile:
    case kItemFolder:
        if (item.action == kActionInvalid) break;
        item.target = Copy(location);
        item.restricted = IsRestrictedLocation(location, m_restrictedFolders) ? 1 : 0;
        break;
    case kItemIniValue:
        if (valueName[0] != L'[') {
            item.action = kActionInvalid;
            break;
        }
        if (item.action == kActionInvalid) break;
        item.target = Copy(location);
        item.valueName = m_arena.CopyString(valueName);
        break;
    default:
        break;
    }
    return item.type != kItemNone && item.action != kActionInvalid;
}

void CatalogueReader::ReadImage(const wchar_t* base64, const wchar_t*& path, Gdiplus::Image*& image) {
    if (!*base64) return;
    const std::string bytes = DecodeBase64(base64);
    std::wstring file;
    if (!WriteTemporaryImage(bytes, file)) return;
    image = LoadImageFile(file.c_str());
    if (!image) {
        // Nothing can draw it: keep no file behind either.
        DeleteFileW(file.c_str());
        return;
    }
    path = Copy(file);
}

bool CatalogueReader::IsFixedDrive(const wchar_t* location) {
    std::wstring root(location, wcsnlen(location, 3));
    root = ToLowerText(root);
    auto found = m_fixedDrives.find(root);
    if (found == m_fixedDrives.end())
        found = m_fixedDrives.emplace(root, GetDriveTypeW(root.c_str()) == DRIVE_FIXED).first;
    return found->second;
}

std::wstring CatalogueReader::Expanded(const wchar_t* text) {
    std::wstring expanded = text;
    m_variables.Expand(expanded);
    return expanded;
}
