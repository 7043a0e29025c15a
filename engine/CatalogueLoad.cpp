// Loading the catalogue from privacy.db, and listing it to a window.
#include <cwchar>
#include <pugixml.hpp>

#include "AdminOnlyAccess.h"
#include "CatalogueReader.h"
#include "LocationVariables.h"
#include "ShellFolders.h"
#include "TraceEngine.h"
#include "base/FileBytes.h"
#include "engine/DefinitionsCheck.h"
#include "securestore/SafeStore.h"

#include <algorithm>

namespace {

// A definitions database is a few megabytes; far more is not one.
constexpr DWORD kMaxDatabaseBytes = 256u << 20;

// The file through its handle, then its folder and the company folder above
// it (whoever can change a folder can swap what lies in it).
bool OnlyAdminsCanChangeDatabase(HANDLE file, const std::wstring& path) {
    const CAdminPrincipals admins = CAdminPrincipals::ForCurrentProcess();
    if (!OnlyAdminsCanChange(file, admins)) return false;
    std::wstring folder = path;
    for (int level = 0; level < 2; ++level) {
        const size_t slash = folder.find_last_of(L'\\');
        if (slash == std::wstring::npos) return false;
        folder.resize(slash);
        if (!OnlyAdminsCanChange(folder, admins)) return false;
    }
    return true;
}

int32_t ParseDecimal(const wchar_t* text) {
    const long value = std::wcstol(text, nullptr, 10);
    return static_cast<int32_t>(value);
}

}  // namespace

bool CTraceEngine::LoadCatalogue(HWND window) {
    return StartWorker(window, JobKind::Load, FinalDelivery::PostAfterClearing, FinalMessage{WM_TRACE_LOAD_DONE, 0, 0},
                       [this](FinalMessage& final) {
                           ShredAfterReboot();
                           final.lParam = RunLoad() ? 1 : 0;
                       });
}

bool CTraceEngine::ReadDatabase(SafeStore::UniqueBuffer& xml, uint32_t& length) {
    std::string container;
    bool read = false;
    if (!m_databasePath.empty()) {
        read = ReadWholeFile(m_databasePath, container, kMaxDatabaseBytes);
    } else {
        // The common copy serves when only administrators can change it and
        // the folders it lies in (the common folder is open to every user,
        // and definitions decide what an administrator's clean removes). It
        // is held open without sharing for writing from the check to the end
        // of the read. Otherwise, or when it cannot be opened, the program's
        // own copy serves; a trusted common copy that is damaged is not
        // passed over.
        const std::wstring common = GetCommonDatabasePath();
        UniqueFile file(common.empty() ? INVALID_HANDLE_VALUE
                                       : CreateFileW(common.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ,
                                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file && OnlyAdminsCanChangeDatabase(file.get(), common))
            read = ReadWholeFile(file.get(), container, kMaxDatabaseBytes);
        else
            read = ReadWholeFile(ProgramFolder() + L"privacy.db", container, kMaxDatabaseBytes);
    }
    if (!read) return false;

    uint8_t* plain = nullptr;
    uint32_t plainLength = 0;
    // Whatever the result, what came out is parsed: nothing parses as nothing.
    (void)SafeStore::UnpackBuffer(static_cast<uint32_t>(container.size()),
                                  reinterpret_cast<const uint8_t*>(container.data()), &plain, &plainLength);
    xml.reset(plain);
    length = plain ? plainLength : 0;
    return plain != nullptr;
}

bool CTraceEngine::RunLoad() {
    {
        EngineLockGuard guard(m_lock);
        if (m_catalogue) {
            (void)SaveItemStatesNow();
            FreeCatalogue();
        }
    }

    pugi::xml_document document;
    {
        SafeStore::UniqueBuffer xml;
        uint32_t length = 0;
        if (!ReadDatabase(xml, length)) return false;
        if (!document.load_buffer(xml.get(), length, pugi::parse_default, pugi::encoding_auto)) return false;
    }
    const pugi::xml_node root = document.child(L"tessor_def");
    if (!root) return false;
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        m_databaseVersion = ParseDecimal(root.attribute(L"version").value());
        m_databaseDate = root.attribute(L"date").value();
    }

    // A fresh table each load, so that a changed database or registry value
    // is seen; the first definition of a name still wins within a load.
    auto variables = std::make_unique<DelimitingTextStateMachine>();
    AddBuiltInVariables(*variables);
    std::vector<std::wstring> restricted = BuildRestrictedFolders();
    AddDatabaseVariables(root, *variables);
    {
        EngineLockGuard guard(m_lock);
        m_variables = std::move(variables);
        std::lock_guard<std::mutex> state(m_stateLock);
        m_restrictedFolders = std::move(restricted);
    }

    CatalogueReader reader(m_arena, *m_variables, m_restrictedFolders, m_cancel, m_lock);
    TraceCategory* last = nullptr;
    reader.ReadCategories(root, [&](TraceCategory* category) {
        (last ? last->next : m_catalogue) = category;
        last = category;
    });
    ReadUserDefinitions(reader);

    LoadItemStates();
    IndexCatalogue();
    return m_catalogue != nullptr;
}

bool CTraceEngine::ListCatalogue(HWND window) {
    return StartWorker(window, JobKind::List, FinalDelivery::SendAfterClearing, FinalMessage{WM_TRACE_LIST_DONE, 0, 0},
                       [this](FinalMessage&) { ListNodes(); });
}

void CTraceEngine::ListNodes() {
    EngineLockGuard guard(m_lock);
    auto send = [this](int32_t level, const wchar_t* imagePath, Gdiplus::Image* image, const wchar_t* name,
                       const wchar_t* help, uint8_t enabled, uint8_t secondFlag, void* node) {
        TraceNodeInfo info{};
        info.level = level;
        info.imagePath = *imagePath ? imagePath : nullptr;
        info.name = name;
        info.help = help;
        info.fullPath = nullptr;
        info.image = image;
        info.selected = enabled;
        info.secondFlag = secondFlag;
        info.node = node;
        QueueNode(info, std::wstring(), 0);
    };
    for (TraceCategory* category = m_catalogue; category && !IsCancelRequested(); category = category->next) {
        if (category->applicationCount == 0) continue;
        send(1, category->imagePath, category->image, category->name, category->help, category->enabled, 0, category);
        for (TraceApplication* application = category->firstApplication; application && !IsCancelRequested();
             application = application->next) {
            send(2, application->imagePath, application->image, application->name, nullptr, application->enabled, 1,
                 application);
            for (TraceEntity* entity = application->firstEntity; entity && !IsCancelRequested(); entity = entity->next)
                send(3, L"", nullptr, entity->name, entity->help, entity->enabled, 0, entity);
        }
    }
}

namespace {

// At most this many problems of one user file are kept for the window.
constexpr size_t kProblemsPerFile = 10;

// The "*.xml" files of a folder, in name order so every load reads them alike.
std::vector<std::wstring> DefinitionFiles(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW((folder + L"*.xml").c_str(), &data));
    if (!find) return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (FindNextFileW(find.get(), &data));
    std::sort(names.begin(), names.end());
    return names;
}

// Entities of the document that the catalogue already has (same category,
// application and entity names): the user's file would repeat them.
std::vector<DefinitionProblem> RepeatedEntities(const DefinitionsSource& source, const TraceCategory* catalogue) {
    std::vector<DefinitionProblem> problems;
    const pugi::xml_node root = source.document().child(L"tessor_def");
    for (pugi::xml_node c = root.child(L"Category"); c; c = c.next_sibling(L"Category")) {
        const TraceCategory* category = catalogue;
        while (category && wcscmp(category->name, c.attribute(L"Name").value())) category = category->next;
        if (!category) continue;
        for (pugi::xml_node a = c.child(L"Application"); a; a = a.next_sibling(L"Application")) {
            const TraceApplication* application = category->firstApplication;
            while (application && wcscmp(application->name, a.attribute(L"Name").value())) application = application->next;
            if (!application) continue;
            for (pugi::xml_node e = a.child(L"Entity"); e; e = e.next_sibling(L"Entity")) {
                for (const TraceEntity* entity = application->firstEntity; entity; entity = entity->next) {
                    if (wcscmp(entity->name, e.attribute(L"Name").value())) continue;
                    problems.push_back({source.LineOf(e), L"\"" + std::wstring(category->name) + L"\" / \"" +
                                                             application->name + L"\" / \"" + entity->name +
                                                             L"\" is already defined"});
                }
            }
        }
    }
    return problems;
}

}  // namespace

void CTraceEngine::ReadUserDefinitions(CatalogueReader& reader) {
    std::vector<UserDefinitionsProblem> problems;
    const std::wstring folder = GetUserDefinitionsFolder();
    for (const std::wstring& name : folder.empty() ? std::vector<std::wstring>() : DefinitionFiles(folder)) {
        if (IsCancelRequested()) break;
        // A file with any fault is left out whole: half of someone's
        // definitions could clean what the other half was meant to guard.
        DefinitionsSource source;
        DefinitionProblem unreadable;
        std::vector<DefinitionProblem> found;
        if (!source.Load(folder + name, unreadable)) {
            found.push_back(unreadable);
        } else {
            found = CheckDefinitions(source);
            if (found.empty()) found = RepeatedEntities(source, m_catalogue);
        }
        if (!found.empty()) {
            if (found.size() > kProblemsPerFile) found.resize(kProblemsPerFile);
            for (const DefinitionProblem& problem : found) problems.push_back({name, problem.line, problem.message});
            continue;
        }
        const pugi::xml_node root = source.document().child(L"tessor_def");
        AddDatabaseVariables(root, *m_variables);
        reader.ReadCategories(root, [this](TraceCategory* category) { AppendUserCategory(category); });
    }
    std::lock_guard<std::mutex> state(m_stateLock);
    m_userDefinitionsProblems = std::move(problems);
}

void CTraceEngine::AppendUserCategory(TraceCategory* category) {
    for (TraceApplication* a = category->firstApplication; a; a = a->next) {
        a->userDefined = 1;
        for (TraceEntity* e = a->firstEntity; e; e = e->next) e->userDefined = 1;
    }
    TraceCategory* last = nullptr;
    for (TraceCategory* existing = m_catalogue; existing; existing = existing->next) {
        last = existing;
        if (wcscmp(existing->name, category->name)) continue;
        // Into the category of the same name: entities into the application
        // of the same name, other applications after its own.
        for (TraceApplication* application = category->firstApplication; application;) {
            TraceApplication* next = application->next;
            application->next = nullptr;
            TraceApplication** end = &existing->firstApplication;
            while (*end && wcscmp((*end)->name, application->name)) end = &(*end)->next;
            if (*end) {
                TraceEntity** entityEnd = &(*end)->firstEntity;
                while (*entityEnd) entityEnd = &(*entityEnd)->next;
                *entityEnd = application->firstEntity;
                (*end)->entityCount += application->entityCount;
                application->firstEntity = nullptr;
                DestroyApplication(application);
            } else {
                *end = application;
                ++existing->applicationCount;
            }
            application = next;
        }
        category->firstApplication = nullptr;
        DestroyCategory(category);
        return;
    }
    category->userDefined = 1;
    (last ? last->next : m_catalogue) = category;
}
