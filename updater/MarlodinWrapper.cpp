#include "updater/MarlodinWrapper.h"

#include <shlobj.h>

const wchar_t* const CMarlodinWrapper::kLibraryName = L"Quillet3.dll";

namespace {

template <typename Fn>
void Bind(HMODULE module, const char* name, Fn& entry) {
    entry = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Calls the entry when it is bound; -1 otherwise.
template <typename Fn, typename... Args>
int CallIfBound(Fn entry, Args... args) {
    return entry ? entry(args...) : -1;
}

}  // namespace

bool CMarlodinWrapper::Load(const std::wstring& path) {
    Unload();
    m_module.reset(LoadLibraryW(path.c_str()));
    if (!m_module) return false;
    HMODULE module = m_module.get();
    Bind(module, "USCreate", m_entries.create);
    Bind(module, "USDelete", m_entries.remove);
    Bind(module, "USDoAllUpdates", m_entries.doAllUpdates);
    Bind(module, "USDoNewProduct", m_entries.doNewProduct);
    Bind(module, "USDoNag", m_entries.doNag);
    Bind(module, "USShowUpdatesSettingsDialog", m_entries.showUpdatesSettingsDialog);
    Bind(module, "USDoSelfUpdate", m_entries.doSelfUpdate);
    Bind(module, "USDoAllUpdatesWithUI", m_entries.doAllUpdatesWithUI);
    Bind(module, "USDoAllUpdatesWithUIEx", m_entries.doAllUpdatesWithUIEx);
    Bind(module, "USInitUns", m_entries.initUns);
    Bind(module, "CollectEmail", m_entries.collectEmail);
    return true;
}

bool CMarlodinWrapper::Unload(DWORD waitMs) {
    if (m_instance) (void)Delete();
    bool ended = true;
    if (m_endHandle) ended = WaitForSingleObject(m_endHandle.get(), waitMs) == WAIT_OBJECT_0;
    m_endHandle.reset();
    m_entries = Entries();
    m_instance = nullptr;
    // A worker that is still running keeps executing the library's code:
    // leave it mapped.
    if (ended)
        m_module.reset();
    else
        (void)m_module.release();
    return ended;
}

void CMarlodinWrapper::SetEndHandle(HANDLE endHandle) {
    HANDLE copy = nullptr;
    if (endHandle && DuplicateHandle(GetCurrentProcess(), endHandle, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0))
        m_endHandle.reset(copy);
}

int CMarlodinWrapper::BoundCount() const {
    const void* const entries[] = {
        reinterpret_cast<const void*>(m_entries.create),
        reinterpret_cast<const void*>(m_entries.remove),
        reinterpret_cast<const void*>(m_entries.doAllUpdates),
        reinterpret_cast<const void*>(m_entries.doNewProduct),
        reinterpret_cast<const void*>(m_entries.doNag),
        reinterpret_cast<const void*>(m_entries.showUpdatesSettingsDialog),
        reinterpret_cast<const void*>(m_entries.doSelfUpdate),
        reinterpret_cast<const void*>(m_entries.doAllUpdatesWithUI),
        reinterpret_cast<const void*>(m_entries.doAllUpdatesWithUIEx),
        reinterpret_cast<const void*>(m_entries.initUns),
        reinterpret_cast<const void*>(m_entries.collectEmail),
    };
    int count = 0;
    for (const void* entry : entries) count += entry != nullptr;
    return count;
}

int CMarlodinWrapper::Create() {
    QuilletInstance instance = nullptr;
    const int result = CallIfBound(m_entries.create, &instance);
    m_instance = result == 0 ? instance : nullptr;
    return result;
}

int CMarlodinWrapper::Delete() {
    const int result = CallIfBound(m_entries.remove, m_instance);
    m_instance = nullptr;
    return result;
}

int CMarlodinWrapper::DoAllUpdates(const ProgressSink& sink) {
    return CallIfBound(m_entries.doAllUpdates, m_instance, &sink);
}

int CMarlodinWrapper::DoNewProduct(const ProgressSink& sink, const NewProductList& products) {
    return CallIfBound(m_entries.doNewProduct, m_instance, &sink, &products);
}

int CMarlodinWrapper::DoNag() { return CallIfBound(m_entries.doNag, m_instance); }

int CMarlodinWrapper::ShowUpdatesSettingsDialog(HWND parent) {
    return CallIfBound(m_entries.showUpdatesSettingsDialog, m_instance, parent);
}

int CMarlodinWrapper::DoSelfUpdate() { return CallIfBound(m_entries.doSelfUpdate, m_instance); }

int CMarlodinWrapper::DoAllUpdatesWithUI() { return CallIfBound(m_entries.doAllUpdatesWithUI, m_instance); }

int CMarlodinWrapper::DoAllUpdatesWithUIEx(int flag) {
    return CallIfBound(m_entries.doAllUpdatesWithUIEx, m_instance, flag);
}

int CMarlodinWrapper::InitUns() { return CallIfBound(m_entries.initUns, m_instance); }

int CMarlodinWrapper::CollectEmail(const EmailRequest& request) {
    return CallIfBound(m_entries.collectEmail, &request);
}

std::wstring SharedQuilletPath(const std::wstring& quilletPath) {
    wchar_t folder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_PROGRAM_FILES_COMMON, TRUE)) return L"";
    return folder + quilletPath;
}

int RunQuilletOperation(const std::wstring& libraryPath, const std::function<int(CMarlodinWrapper&)>& call) {
    if (libraryPath.empty()) return -1;
    CMarlodinWrapper wrapper;
    if (!wrapper.Load(libraryPath)) return -1;
    (void)wrapper.Create();
    const int result = call(wrapper);
    (void)wrapper.Delete();
    return result;
}

int QuilletCheckForUpdates(const std::wstring& libraryPath, int flag) {
    return RunQuilletOperation(libraryPath, [flag](CMarlodinWrapper& w) {
        // A library without the flagged entry is asked through the plain one.
        return w.HasDoAllUpdatesWithUIEx() ? w.DoAllUpdatesWithUIEx(flag) : w.DoAllUpdatesWithUI();
    });
}

int QuilletShowUpdatesSettings(const std::wstring& libraryPath, HWND parent) {
    return RunQuilletOperation(libraryPath, [parent](CMarlodinWrapper& w) { return w.ShowUpdatesSettingsDialog(parent); });
}

int QuilletCollectEmail(const std::wstring& libraryPath, const std::wstring& pagePath, const std::wstring& url,
                        HWND parent) {
    return RunQuilletOperation(libraryPath, [&](CMarlodinWrapper& w) {
        const EmailRequest request = {2, pagePath.c_str(), 0, parent, url.c_str()};
        return w.CollectEmail(request);
    });
}
