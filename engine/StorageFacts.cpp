#include "engine/StorageFacts.h"

#include <wbemcli.h>
#include <winioctl.h>

#include "base/ComPtr.h"
#include "base/PathText.h"
#include "base/UniqueResource.h"
#include "engine/ExactPath.h"

namespace {

// FILE_ATTRIBUTE_RECALL_ON_OPEN and FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS,
// which older headers lack.
constexpr DWORD kRecallOnOpen = 0x00040000;
constexpr DWORD kRecallOnDataAccess = 0x00400000;

// One storage property query of the disk under a volume; false when the
// system does not answer it.
template <typename Descriptor>
bool QueryDisk(HANDLE volume, STORAGE_PROPERTY_ID property, Descriptor& descriptor) {
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = property;
    query.QueryType = PropertyStandardQuery;
    DWORD returned = 0;
    return DeviceIoControl(volume, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), &descriptor,
                           sizeof(descriptor), &returned, nullptr) &&
           returned >= sizeof(descriptor);
}

Tristate DiskKeepsOlderCopies(const std::wstring& root) {
    if (root.size() < 2 || root[1] != L':') return Tristate::Unknown;
    // Opened without access rights: enough for property queries, and no
    // administrator rights needed.
    UniqueFile volume(CreateFileW((L"\\\\.\\" + root.substr(0, 2)).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    if (!volume) return Tristate::Unknown;
    DEVICE_SEEK_PENALTY_DESCRIPTOR seek{};
    DEVICE_TRIM_DESCRIPTOR trim{};
    const bool knowsSeek = QueryDisk(volume.get(), StorageDeviceSeekPenaltyProperty, seek);
    const bool knowsTrim = QueryDisk(volume.get(), StorageDeviceTrimProperty, trim);
    if ((knowsSeek && !seek.IncursSeekPenalty) || (knowsTrim && trim.TrimEnabled)) return Tristate::Yes;
    return knowsSeek && knowsTrim ? Tristate::No : Tristate::Unknown;
}

// Shadow copies of the volume, through the management service's list of
// them (Win32_ShadowCopy); unknown where the service does not answer.
Tristate VolumeHasShadowCopies(const std::wstring& root) {
    wchar_t volumeName[MAX_PATH] = L"";
    if (!GetVolumeNameForVolumeMountPointW(root.c_str(), volumeName, MAX_PATH)) return Tristate::Unknown;
    ComInitGuard com(COINIT_MULTITHREADED);
    if (!com.ok()) return Tristate::Unknown;
    ComPtr<IWbemLocator> locator;
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                locator.put_void())))
        return Tristate::Unknown;
    ComPtr<IWbemServices> services;
    BSTR space = SysAllocString(L"ROOT\\CIMV2");
    const HRESULT connected = locator->ConnectServer(space, nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.put());
    SysFreeString(space);
    if (FAILED(connected)) return Tristate::Unknown;
    CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    ComPtr<IEnumWbemClassObject> rows;
    BSTR language = SysAllocString(L"WQL");
    BSTR query = SysAllocString(L"SELECT VolumeName FROM Win32_ShadowCopy");
    const HRESULT queried = services->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                                nullptr, rows.put());
    SysFreeString(language);
    SysFreeString(query);
    if (FAILED(queried)) return Tristate::Unknown;
    for (;;) {
        ComPtr<IWbemClassObject> row;
        ULONG count = 0;
        const HRESULT next = rows->Next(10000, 1, row.put(), &count);
        if (FAILED(next)) return Tristate::Unknown;
        if (count == 0) return Tristate::No;
        VARIANT value;
        VariantInit(&value);
        bool same = false;
        if (SUCCEEDED(row->Get(L"VolumeName", 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR && value.bstrVal)
            same = _wcsicmp(value.bstrVal, volumeName) == 0;
        VariantClear(&value);
        if (same) return Tristate::Yes;
    }
}

// The cached answer for a volume, looked up once.
Tristate Cached(std::mutex& lock, std::map<std::wstring, Tristate>& cache, const std::wstring& root,
                Tristate (*lookUp)(const std::wstring&)) {
    const std::wstring key = ToLowerText(root);
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto found = cache.find(key);
        if (found != cache.end()) return found->second;
    }
    const Tristate answer = lookUp(root);
    std::lock_guard<std::mutex> guard(lock);
    cache[key] = answer;
    return answer;
}

}  // namespace

bool IsCloudPlaceholder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_OFFLINE | kRecallOnOpen | kRecallOnDataAccess)) != 0;
}

DWORD CStorageFacts::Attributes(const std::wstring& path) { return GetFileAttributesW(ExactPath(path).c_str()); }

Tristate CStorageFacts::KeepsOlderCopies(const std::wstring& volumeRoot) {
    return Cached(m_lock, m_olderCopies, volumeRoot, &DiskKeepsOlderCopies);
}

Tristate CStorageFacts::HasShadowCopies(const std::wstring& volumeRoot) {
    return Cached(m_lock, m_shadowCopies, volumeRoot, &VolumeHasShadowCopies);
}
