#include "TraceText.h"

const wchar_t* TypeName(int32_t type) {
    switch (type) {
    case kItemRegValue: return L"registry value";
    case kItemRegKey: return L"registry key";
    case kItemFile: return L"file";
    case kItemFolder: return L"folder";
    case kItemIniValue: return L"ini value";
    default: return L"unknown";
    }
}

namespace {

const wchar_t* RootAbbreviation(HKEY root) {
    if (root == HKEY_CLASSES_ROOT) return L"HKCR";
    if (root == HKEY_CURRENT_USER) return L"HKCU";
    if (root == HKEY_LOCAL_MACHINE) return L"HKLM";
    return L"?";
}

}  // namespace

std::map<const void*, const TraceItem*> TraceOwners(const CTraceEngine& engine) {
    std::map<const void*, const TraceItem*> owners;
    for (const TraceCategory* c = engine.GetCatalogue(); c; c = c->next)
        for (const TraceApplication* a = c->firstApplication; a; a = a->next)
            for (const TraceEntity* e = a->firstEntity; e; e = e->next)
                for (const TraceItem* i = e->firstItem; i; i = i->next)
                    for (const FoundTrace& t : i->found) owners[&t] = i;
    return owners;
}

std::wstring Location(const TraceItem* item, const FoundTrace& trace) {
    switch (trace.type) {
    case kItemRegValue:
    case kItemRegKey:
        return std::wstring(item ? RootAbbreviation(item->root) : L"?") + L"\\" + trace.path + L"\\" + trace.name;
    case kItemIniValue:
        return trace.path + L" " + trace.name;
    default:
        return trace.path + trace.name;
    }
}
