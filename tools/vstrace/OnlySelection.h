#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/TraceNodes.h"

// What `--only NAME` selects. A NAME is the name of a category, application
// or kind of trace (entity), or a path of names of consecutive levels ending
// at one: "Fox Browser/Cache" is the Cache entity of that application,
// "Internet/Fox Browser" the application in that category. Names compare
// without regard to case.
//
// The named nodes are selected even where the cleaner's check boxes are off;
// below a named node the check boxes still decide. The scan reaches a
// selected node through its parents, which are switched on for that, but a
// parent's other children stay out unless they are selected themselves.
struct OnlySelection {
    // The enabled byte every category, application and entity gets for the
    // run (keyed by node).
    std::unordered_map<const void*, uint8_t> enabled;
    // The names that matched nothing, in the order given.
    std::vector<std::wstring> unmatched;
};

OnlySelection SelectOnly(const TraceCategory* catalogue, const std::vector<std::wstring>& names);
