// DescribeNode: a text for a node handle that a scan message carried.
#include <string>
#include <vector>

#include "TraceEngine.h"
#include "engine/TraceRemoval.h"

namespace {

const wchar_t* RootName(HKEY root) {
    if (root == HKEY_CLASSES_ROOT) return L"HKEY_CLASSES_ROOT";
    if (root == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
    if (root == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
    return L"";
}

// The value's data as text: strings in double quotes (the parts of a
// multi-string joined with ", "), anything else as a 32-bit number.
std::wstring RegistryValueText(HKEY root, const std::wstring& key, const std::wstring& value) {
    UniqueHKey handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, handle.put()) != ERROR_SUCCESS) return L"";
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(handle.get(), value.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return L"";
    std::vector<BYTE> data(size + 2 * sizeof(wchar_t), 0);
    if (RegQueryValueExW(handle.get(), value.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return L"";
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
        const auto* text = reinterpret_cast<const wchar_t*>(data.data());
        const size_t count = size / sizeof(wchar_t);
        std::wstring joined;
        for (size_t at = 0; at < count && text[at];) {
            const std::wstring part(text + at);
            if (!joined.empty()) joined += L", ";
            joined += part;
            at += part.size() + 1;
            if (type != REG_MULTI_SZ) break;
        }
        return L"\"" + joined + L"\"";
    }
    DWORD number = 0;
    memcpy(&number, data.data(), std::min<size_t>(sizeof(number), size));
    return std::to_wstring(number);
}

std::wstring TraceText(HKEY root, const FoundTrace& trace, int& kind) {
    switch (trace.type) {
    case kItemFile:
    case kItemFolder:
        kind = 2;
        return trace.path + trace.name;
    case kItemRegValue:
    case kItemRegKey: {
        std::wstring text = std::wstring(RootName(root)) + L"\\" + trace.path + L"\\" + trace.name;
        if (trace.type == kItemRegValue) text += L" = " + RegistryValueText(root, trace.path, trace.name);
        return text;
    }
    case kItemIniValue: {
        std::wstring section, key;
        SplitIniValueName(trace.name, section, key);
        return key + L" = '" + ReadIniValue(trace.path, trace.name) + L"'";
    }
    default:
        return trace.path + trace.name;
    }
}

}  // namespace

int CTraceEngine::DescribeNode(const void* node, wchar_t* buffer, size_t size) {
    int kind = 1;
    std::wstring text = L"<item not found>";
    // The node's strings are copied under the state lock (a job may free the
    // found traces meanwhile); registry and INI reads happen after it.
    FoundTrace trace;
    HKEY root = nullptr;
    bool isTrace = false;
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        if (const HandleRef* ref = FindHandle(node)) {
            switch (ref->level) {
            case 1: text = static_cast<const TraceCategory*>(node)->name; break;
            case 2: text = static_cast<const TraceApplication*>(node)->name; break;
            case 3: text = static_cast<const TraceEntity*>(node)->name; break;
            case 4: text = static_cast<const TraceItem*>(node)->target; break;
            default:
                trace = *static_cast<const FoundTrace*>(node);
                root = ref->item->root;
                isTrace = true;
                break;
            }
        }
    }
    if (isTrace) text = TraceText(root, trace, kind);
    if (buffer && size > 0) {
        const size_t length = std::min(text.size(), size - 1);
        text.copy(buffer, length);
        buffer[length] = 0;
    }
    return kind;
}
