#include "TraceEngine.h"

#include <shlobj.h>

#include <cstdlib>
#include <cwchar>

#include "CatalogueReader.h"
#include "base/GdiplusSession.h"
#include "ShellFolders.h"

namespace {

// <folder>\company\app\ + file, or "" when the folder or a name is unknown.
std::wstring ProductPath(int csidl, const std::wstring& company, const std::wstring& app, const wchar_t* file) {
    std::wstring folder;
    if (company.empty() || app.empty() || !GetShellFolder(csidl, folder)) return std::wstring();
    return folder + L"\\" + company + L"\\" + app + L"\\" + file;
}

}  // namespace

CTraceEngine::CTraceEngine(const std::wstring& companyName, const std::wstring& appName)
    : m_variables(std::make_unique<DelimitingTextStateMachine>()),
      m_companyName(companyName),
      m_appName(appName),
      m_gdiplus(std::make_unique<GdiplusSession>()) {
    std::srand(GetTickCount());
    if (GetShellFolder(CSIDL_WINDOWS, m_windowsFolder)) m_windowsFolderLength = m_windowsFolder.size();
    const std::wstring rebootFolder = ProductPath(CSIDL_APPDATA, companyName, appName, L"DeleteOnReboot\\");
    // A path that does not fit stays empty, like an unknown folder.
    if (rebootFolder.size() < MAX_PATH) wcscpy(m_deleteOnRebootFolder, rebootFolder.c_str());
}

CTraceEngine::~CTraceEngine() {
    Cancel();
    WaitForWorkers();
    EngineLockGuard guard(m_lock);
    FreeCatalogue();
}

std::wstring CTraceEngine::GetItemStatesPath() const {
    return ProductPath(CSIDL_APPDATA, m_companyName, m_appName, L"CleanPreferences.db");
}

std::wstring CTraceEngine::RestartListPath() const {
    return ProductPath(CSIDL_APPDATA, m_companyName, m_appName, L"RestartRemovals.txt");
}

std::wstring CTraceEngine::GetUserDefinitionsFolder() const {
    return ProductPath(CSIDL_APPDATA, m_companyName, m_appName, L"Definitions\\");
}

std::vector<CTraceEngine::UserDefinitionsProblem> CTraceEngine::GetUserDefinitionsProblems() const {
    std::lock_guard<std::mutex> state(m_stateLock);
    return m_userDefinitionsProblems;
}

std::wstring CTraceEngine::GetCommonDatabasePath() const {
    return ProductPath(CSIDL_COMMON_APPDATA, m_companyName, m_appName, L"privacy.db");
}

std::vector<std::wstring> CTraceEngine::GetWhitelist() {
    std::lock_guard<std::mutex> state(m_stateLock);
    return m_whitelist.Entries();
}

std::vector<std::wstring> CTraceEngine::GetRestrictedFolders() {
    std::lock_guard<std::mutex> state(m_stateLock);
    return m_restrictedFolders;
}

int32_t CTraceEngine::GetDatabaseVersion() const {
    std::lock_guard<std::mutex> state(m_stateLock);
    return m_databaseVersion;
}

std::wstring CTraceEngine::GetDatabaseDate() const {
    std::lock_guard<std::mutex> state(m_stateLock);
    return m_databaseDate;
}

bool CTraceEngine::ResetItemStates() {
    if (IsWorkerRunning()) return false;
    const std::wstring path = GetItemStatesPath();
    if (!path.empty()) DeleteFileW(path.c_str());
    EngineLockGuard guard(m_lock);
    FreeCatalogue();
    return true;
}

void CTraceEngine::FreeCatalogue() {
    {
        // Handles go first: a lookup from the window's thread finds nothing
        // rather than a node being freed.
        std::lock_guard<std::mutex> state(m_stateLock);
        m_catalogueHandles.clear();
        m_traceHandles.clear();
    }
    for (TraceCategory* category = m_catalogue; category;) {
        TraceCategory* next = category->next;
        DestroyCategory(category);
        category = next;
    }
    m_catalogue = nullptr;
    m_arena.Reset();
}

void CTraceEngine::FreeFoundTraces() {
    std::lock_guard<std::mutex> state(m_stateLock);
    m_traceHandles.clear();
    for (TraceCategory* category = m_catalogue; category; category = category->next)
        for (TraceApplication* application = category->firstApplication; application; application = application->next)
            for (TraceEntity* entity = application->firstEntity; entity; entity = entity->next)
                for (TraceItem* item = entity->firstItem; item; item = item->next) item->found.clear();
}

void CTraceEngine::IndexCatalogue() {
    std::lock_guard<std::mutex> state(m_stateLock);
    m_catalogueHandles.clear();
    for (TraceCategory* c = m_catalogue; c; c = c->next) {
        m_catalogueHandles[c] = HandleRef{1, nullptr, nullptr};
        for (TraceApplication* a = c->firstApplication; a; a = a->next) {
            m_catalogueHandles[a] = HandleRef{2, nullptr, nullptr};
            for (TraceEntity* e = a->firstEntity; e; e = e->next) {
                m_catalogueHandles[e] = HandleRef{3, nullptr, e};
                for (TraceItem* i = e->firstItem; i; i = i->next) m_catalogueHandles[i] = HandleRef{4, i, e};
            }
        }
    }
}

const CTraceEngine::HandleRef* CTraceEngine::FindHandle(const void* node) const {
    auto found = m_traceHandles.find(node);
    if (found != m_traceHandles.end()) return &found->second;
    found = m_catalogueHandles.find(node);
    return found != m_catalogueHandles.end() ? &found->second : nullptr;
}

const TraceItem* CTraceEngine::GetTraceItem(const void* trace) const {
    std::lock_guard<std::mutex> state(m_stateLock);
    const HandleRef* ref = FindHandle(trace);
    return ref && ref->level == 5 ? ref->item : nullptr;
}
