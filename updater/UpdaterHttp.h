#pragma once
#include <windows.h>

#include <string>

#include "updater/ServerAddress.h"

// One bounded HTTP POST through WinINet, as the updater's exchanges with the
// maker's servers make it: no cache writes, no automatic redirects, the
// form header, a fixed agent. The answer is cut off by time and by size:
// a server that is slow, trickles or sends without end makes the exchange
// fail instead of holding the updater.
struct UpdaterPost {
    ServerAddress server;
    std::wstring path;
    std::string body;
    std::wstring agent;
    std::wstring proxy;  // "host:port"; empty: the system's preconfigured settings
};

struct UpdaterPostLimits {
    DWORD totalMs = 15000;        // the whole exchange
    size_t maxAnswerBytes = 256 * 1024;  // a longer answer fails
};

struct UpdaterAnswer {
    DWORD status = 0;
    std::string bytes;
};

// True when the exchange completed within the limits with status 200.
bool PostToServer(const UpdaterPost& post, const UpdaterPostLimits& limits, UpdaterAnswer& answer);
