#include "OnlySelection.h"

#include <windows.h>

#include <set>

namespace {

bool SameName(const std::wstring& a, const wchar_t* b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

std::vector<std::wstring> SplitPath(const std::wstring& name) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (size_t slash; (slash = name.find(L'/', start)) != std::wstring::npos; start = slash + 1)
        parts.push_back(name.substr(start, slash - start));
    parts.push_back(name.substr(start));
    return parts;
}

// Whether `parts` are the last names of `chain` (category, application,
// entity names down to the node).
bool EndsWith(const std::vector<const wchar_t*>& chain, const std::vector<std::wstring>& parts) {
    if (parts.size() > chain.size()) return false;
    const size_t offset = chain.size() - parts.size();
    for (size_t i = 0; i < parts.size(); ++i)
        if (!SameName(parts[i], chain[offset + i])) return false;
    return true;
}

}  // namespace

OnlySelection SelectOnly(const TraceCategory* catalogue, const std::vector<std::wstring>& names) {
    // Each NAME as a whole (a name may hold a slash itself) and as a path.
    std::vector<std::vector<std::wstring>> patterns;
    for (const auto& name : names) {
        patterns.push_back({name});
        if (name.find(L'/') != std::wstring::npos) patterns.push_back(SplitPath(name));
    }
    std::vector<bool> used(names.size(), false);
    // Which NAME a pattern came from.
    std::vector<size_t> source;
    for (size_t i = 0; i < names.size(); ++i) {
        source.push_back(i);
        if (names[i].find(L'/') != std::wstring::npos) source.push_back(i);
    }
    auto named = [&](const std::vector<const wchar_t*>& chain) {
        bool any = false;
        for (size_t p = 0; p < patterns.size(); ++p) {
            if (!EndsWith(chain, patterns[p])) continue;
            used[source[p]] = true;
            any = true;
        }
        return any;
    };

    OnlySelection selection;
    for (const TraceCategory* c = catalogue; c; c = c->next) {
        const bool categoryCovered = named({c->name});
        bool categoryNeeded = categoryCovered;
        for (const TraceApplication* a = c->firstApplication; a; a = a->next) {
            const bool applicationCovered = named({c->name, a->name}) || (categoryCovered && a->enabled);
            bool applicationNeeded = applicationCovered;
            for (const TraceEntity* e = a->firstEntity; e; e = e->next) {
                const bool entityCovered = named({c->name, a->name, e->name}) || (applicationCovered && e->enabled);
                selection.enabled[e] = entityCovered;
                applicationNeeded = applicationNeeded || entityCovered;
            }
            selection.enabled[a] = applicationNeeded;
            categoryNeeded = categoryNeeded || applicationNeeded;
        }
        selection.enabled[c] = categoryNeeded;
    }
    for (size_t i = 0; i < names.size(); ++i)
        if (!used[i]) selection.unmatched.push_back(names[i]);
    return selection;
}
