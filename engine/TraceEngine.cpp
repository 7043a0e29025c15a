#include "TraceEngine.h"

#include <shlobj.h>

#include <cstdlib>
#include <cwchar>

#include "CatalogueReader.h"
#include "base/GdiplusSession.h"
#include "ShellFolders.h"

namespace {

// <folder>\company\app\ + file, or "" when the folder is unknown.
std::wstring ProductPath(int csidl, const std::wstring& company, const std::wstring& app, const wchar_t* file) {
    std::wstring folder;
    if (!GetShellFolder(csidl, folder)) return std::wstring();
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

std::wstring CTraceEngine::GetCommonDatabasePath() const {
    return ProductPath(CSIDL_COMMON_APPDATA, m_companyName, m_appName, L"privacy.db");
}

std::vector<std::wstring> CTraceEngine::GetWhitelist() {
    EngineLockGuard guard(m_lock);
    return m_whitelist;
}

std::vector<std::wstring> CTraceEngine::GetRestrictedFolders() {
    EngineLockGuard guard(m_lock);
    return m_restrictedFolders;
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
    for (TraceCategory* category = m_catalogue; category;) {
        TraceCategory* next = category->next;
        DestroyCategory(category);
        category = next;
    }
    m_catalogue = nullptr;
    m_arena.Reset();
}

void CTraceEngine::FreeFoundTraces() {
    for (TraceCategory* category = m_catalogue; category; category = category->next)
        for (TraceApplication* application = category->firstApplication; application; application = application->next)
            for (TraceEntity* entity = application->firstEntity; entity; entity = entity->next)
                for (TraceItem* item = entity->firstItem; item; item = item->next) item->found.clear();
}
