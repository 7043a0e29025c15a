#include "engine/ShredOutcome.h"

namespace {

const wchar_t* const kCaveatNames[] = {L"compressed",        L"sparse",      L"encrypted",    L"other-names",
                                       L"cloud-placeholder", L"solid-state", L"disk-unknown", L"shadow-copies"};

}  // namespace

std::vector<std::wstring> CaveatNames(std::uint32_t caveats) {
    std::vector<std::wstring> names;
    for (size_t bit = 0; bit < sizeof(kCaveatNames) / sizeof(kCaveatNames[0]); ++bit)
        if (caveats & (1u << bit)) names.push_back(kCaveatNames[bit]);
    return names;
}

const wchar_t* ShredResultName(ShredResult result) {
    switch (result) {
    case ShredResult::Shredded: return L"shredded";
    case ShredResult::Scheduled: return L"scheduled";
    default: return L"failed";
    }
}

std::vector<std::wstring> CaveatAdvice(std::uint32_t caveats) {
    std::vector<std::wstring> advice;
    constexpr std::uint32_t kLeftInFreeSpace = kCaveatCompressed | kCaveatSparse | kCaveatEncrypted |
                                               kCaveatSolidState | kCaveatDiskUnknown;
    if (caveats & kLeftInFreeSpace)
        advice.push_back(L"Wiping the free space of the drive overwrites old data the file system left elsewhere.");
    if (caveats & kCaveatOtherNames)
        advice.push_back(L"The contents stay under the file's other names; shred those as well.");
    if (caveats & kCaveatCloudPlaceholder)
        advice.push_back(L"The file still exists in the cloud; delete it there as well.");
    if (caveats & kCaveatShadowCopies)
        advice.push_back(L"Older versions remain in the drive's shadow copies until those are removed.");
    return advice;
}
