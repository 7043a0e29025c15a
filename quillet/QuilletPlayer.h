#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "quillet/QuilletApi.h"
#include "quillet/QuilletScript.h"

// Plays a story to a progress sink: one callback per event, with the pauses
// the story asks for. A nonzero answer of the callback is a stop request:
// the rest of the story is dropped and the stop section is played instead.
// A story that never sends the end handle sends it first; one that never
// finishes is finished with no flags.
struct PlayContext {
    ProgressSink sink = {};
    std::vector<std::wstring> newProducts;  // application names of USDoNewProduct
    HANDLE endHandle = nullptr;             // sent with event 6
    HANDLE cancel = nullptr;                // when set: end at once, no more events
    int delayMs = 0;                        // pause before each event
};

enum class PlayEnd { Finished, Stopped, Cancelled };

PlayEnd PlayStory(const Story& story, const Story* stopSection, PlayContext& context);
