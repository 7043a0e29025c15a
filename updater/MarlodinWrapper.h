#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "base/UniqueResource.h"
#include "quillet/QuilletApi.h"

// The bound entry points of the update service library: module, instance
// and one entry per export, looked up by name. A missing export leaves its
// entry empty; a call through an empty entry is skipped and answers -1.
// Unloading never races the library's worker: a live instance is deleted
// first (the library stops its work and releases it), and when the owner
// handed over the end handle of a run, the library is freed only after that
// handle is signalled. A library that does not end its work in time stays
// loaded until the process ends rather than having its code unmapped under
// a running thread.
class CMarlodinWrapper {
public:
    static const wchar_t* const kLibraryName;  // "Quillet3.dll"
    static constexpr DWORD kEndWaitMs = 10000;  // how long unloading waits for the end handle

    CMarlodinWrapper() = default;
    ~CMarlodinWrapper() { Unload(); }
    CMarlodinWrapper(const CMarlodinWrapper&) = delete;
    CMarlodinWrapper& operator=(const CMarlodinWrapper&) = delete;

    // Loads the library from a path (a bare file name uses the normal
    // library search, which starts in the program's folder) and binds it.
    // False when the library cannot be loaded.
    bool Load(const std::wstring& path);
    // Deletes a live instance, waits at most waitMs for the end handle and
    // frees the library; false when the work did not end and the library
    // was left loaded.
    bool Unload(DWORD waitMs = kEndWaitMs);
    // Remembers (a duplicate of) the end handle a run reported with event 6;
    // unloading waits for it.
    void SetEndHandle(HANDLE endHandle);
    bool IsLoaded() const { return static_cast<bool>(m_module); }
    // How many of the eleven entry points were found.
    int BoundCount() const;
    QuilletInstance Instance() const { return m_instance; }
    bool HasDoAllUpdatesWithUIEx() const { return m_entries.doAllUpdatesWithUIEx != nullptr; }

    int Create();  // fills the instance; 0 means success
    int Delete();  // releases the instance
    int DoAllUpdates(const ProgressSink& sink);
    int DoNewProduct(const ProgressSink& sink, const NewProductList& products);
    int DoNag();
    int ShowUpdatesSettingsDialog(HWND parent);
    int DoSelfUpdate();
    int DoAllUpdatesWithUI();
    int DoAllUpdatesWithUIEx(int flag);
    int InitUns();
    int CollectEmail(const EmailRequest& request);

private:
    struct Entries {
        USCreateFn create = nullptr;
        USDeleteFn remove = nullptr;
        USDoAllUpdatesFn doAllUpdates = nullptr;
        USDoNewProductFn doNewProduct = nullptr;
        USDoNagFn doNag = nullptr;
        USShowUpdatesSettingsDialogFn showUpdatesSettingsDialog = nullptr;
        USDoSelfUpdateFn doSelfUpdate = nullptr;
        USDoAllUpdatesWithUIFn doAllUpdatesWithUI = nullptr;
        USDoAllUpdatesWithUIExFn doAllUpdatesWithUIEx = nullptr;
        USInitUnsFn initUns = nullptr;
        CollectEmailFn collectEmail = nullptr;
    };

    UniqueModule m_module;
    UniqueHandle m_endHandle;
    QuilletInstance m_instance = nullptr;
    Entries m_entries;
};

// velsprit binds the library afresh for each operation: from the common
// program files folder (created when missing) plus the skin string
// quillet_path, which begins with a backslash. Empty when the folder is
// not known.
std::wstring SharedQuilletPath(const std::wstring& quilletPath);

// Loads the library at the path, calls USCreate (its result ignored), makes
// the one call, calls USDelete and unloads. The call's result, or -1 when
// the library cannot be loaded.
int RunQuilletOperation(const std::wstring& libraryPath, const std::function<int(CMarlodinWrapper&)>& call);

// The operations velsprit makes through RunQuilletOperation.
int QuilletCheckForUpdates(const std::wstring& libraryPath, int flag);  // with the library's window
int QuilletShowUpdatesSettings(const std::wstring& libraryPath, HWND parent);
int QuilletCollectEmail(const std::wstring& libraryPath, const std::wstring& pagePath, const std::wstring& url,
                        HWND parent);
