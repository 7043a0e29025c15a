#pragma once
#include <string>
#include <vector>

// A server of the maker as the configuration names it: "host",
// "host:port" or "https://host[:port]". Plain HTTP on port 80 is the
// default; https means TLS, on port 443 unless a port is given.
struct ServerAddress {
    std::wstring host;
    unsigned short port = 80;
    bool secure = false;
};

// False (and server untouched) for anything else: an empty host, a host
// with characters other than letters, digits, '.', '-' and '_', a port
// outside 1..65535, a scheme other than https, a path after the host.
bool ParseServerAddress(const std::wstring& text, ServerAddress& server);

// The configured list of update servers: texts separated by commas, each
// trimmed of spaces; empty items are dropped.
std::vector<std::wstring> SplitServerList(const std::wstring& list);

// Whether server (trimmed) is one of the list's servers, letter case
// ignored. An empty server is never listed.
bool IsListedServer(const std::wstring& server, const std::vector<std::wstring>& list);
