#include "ui/ShredderPageLogic.h"

#include <cwchar>
#include <unordered_set>

#include "ui/ScanPageLogic.h"

int RadioForErasePasses(int passes) {
    switch (passes) {
    case 1: return IDC_SHRED_PASSES_1_RADIO;
    case 7: return IDC_SHRED_PASSES_7_RADIO;
    default: return IDC_SHRED_PASSES_3_RADIO;
    }
}

int ErasePassesForRadio(int radioId) {
    switch (radioId) {
    case IDC_SHRED_PASSES_1_RADIO: return 1;
    case IDC_SHRED_PASSES_7_RADIO: return 7;
    default: return 3;
    }
}

std::vector<std::wstring> SplitOpenFileSelection(const wchar_t* buffer, size_t size) {
    std::vector<std::wstring> parts;
    size_t i = 0;
    while (buffer && i < size && buffer[i]) {
        size_t end = i;
        while (end < size && buffer[end]) ++end;
        parts.emplace_back(buffer + i, end - i);
        i = end + 1;
    }
    if (parts.size() <= 1) return parts;  // one full path, or nothing
    std::wstring folder = parts.front();
    if (folder.back() != L'\\') folder += L'\\';
    std::vector<std::wstring> paths;
    for (size_t n = 1; n < parts.size(); ++n) paths.push_back(folder + parts[n]);
    return paths;
}

int FirstEntryStartingWith(const std::vector<std::wstring>& entries, const std::wstring& path) {
    if (path.empty()) return -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].compare(0, path.size(), path) == 0) return static_cast<int>(i);
    return -1;
}

namespace {

std::wstring FormatCount(const std::wstring& format, size_t count) {
    return FormatNumber(format, static_cast<int>(count));
}

void AppendPaths(std::wstring& text, const std::vector<std::wstring>& paths, size_t shown, const std::wstring& more,
                 const wchar_t* indent) {
    for (size_t i = 0; i < paths.size() && i < shown; ++i) text += indent + paths[i] + L"\r\n";
    if (paths.size() > shown) text += indent + FormatCount(more, paths.size() - shown) + L"\r\n";
}

}  // namespace

std::wstring ShredOutcomeReport(const std::vector<ShredOutcome>& outcomes, bool cancelled,
                                const ShredReportTexts& texts, size_t pathsShown,
                                const std::vector<std::wstring>& missing) {
    const std::unordered_set<std::wstring> gone(missing.begin(), missing.end());
    size_t shredded = 0;
    std::vector<std::wstring> scheduled, failed, notThere;
    std::vector<const ShredOutcome*> removed;  // now or at the restart
    for (const ShredOutcome& o : outcomes) {
        if (gone.count(o.path)) {
            notThere.push_back(o.path);
            continue;
        }
        switch (o.result) {
        case ShredResult::Shredded:
            ++shredded;
            removed.push_back(&o);
            break;
        case ShredResult::Scheduled:
            scheduled.push_back(o.path);
            removed.push_back(&o);
            break;
        case ShredResult::Failed:
            failed.push_back(o.path);
            break;
        }
    }
    std::wstring text = FormatCount(texts.shredded, shredded) + L"\r\n";
    const struct {
        const std::vector<std::wstring>& paths;
        const std::wstring& heading;
    } sections[] = {{scheduled, texts.scheduled}, {failed, texts.failed}, {notThere, texts.notThere}};
    for (const auto& section : sections) {
        if (section.paths.empty()) continue;
        text += FormatCount(section.heading, section.paths.size()) + L"\r\n";
        AppendPaths(text, section.paths, pathsShown, texts.more, L"    ");
    }
    if (cancelled) text += texts.cancelled + L"\r\n";

    // Caveats concern contents: folders and other entries that had none to
    // overwrite (neither overwritten nor with a caveat) do not count.
    std::uint32_t seen = 0;
    size_t files = 0;
    for (const ShredOutcome* o : removed) {
        seen |= o->caveats;
        files += o->overwritten || o->caveats != 0;
    }
    if (seen == 0) return text;
    text += L"\r\n" + texts.caveatsHeading + L"\r\n";
    for (unsigned bit = 0; bit < 8; ++bit) {
        const std::uint32_t caveat = 1u << bit;
        if (!(seen & caveat)) continue;
        std::vector<std::wstring> paths;
        for (const ShredOutcome* o : removed)
            if (o->caveats & caveat) paths.push_back(o->path);
        if (paths.size() == files && paths.size() > 1) {
            text += L"  " + texts.caveats[bit] + L" " + FormatCount(texts.allFiles, paths.size()) + L"\r\n";
            continue;
        }
        text += L"  " + texts.caveats[bit] + L"\r\n";
        AppendPaths(text, paths, pathsShown, texts.more, L"    ");
    }
    text += texts.adviceHeading + L"\r\n";
    for (const std::wstring& advice : CaveatAdvice(seen)) text += L"  - " + advice + L"\r\n";
    return text;
}

std::wstring ByteSizeText(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_wstring(bytes) + L" bytes";
    const wchar_t* const units[] = {L"KB", L"MB", L"GB", L"TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < sizeof(units) / sizeof(units[0])) {
        value /= 1024.0;
        ++unit;
    }
    wchar_t text[32] = {};
    std::swprintf(text, 32, L"%.1f %ls", value, units[unit]);
    return text;
}
