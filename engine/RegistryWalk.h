#pragma once
#include <windows.h>

#include <string>

// Receives what a registry key walk finds; `path` is the key that holds the
// subkey or value, below the walk's root.
class IRegistryWalkSink {
public:
    virtual ~IRegistryWalkSink() = default;
    virtual bool Cancelled() = 0;
    virtual void FoundKey(const std::wstring& path, const std::wstring& name) = 0;
    virtual void FoundValue(const std::wstring& path, const std::wstring& name) = 0;
};

// Walks the key below `root`: each subkey's own contents, then the subkey
// itself, then the key's values, so deeper keys come before their parents
// and values after the subkeys. The walked key itself is not reported. A key
// that denies access is taken over for the walk and its access list put back
// afterwards. A subkey that is a registry link is skipped: what it leads to
// lies outside the walked key. Names with a NUL inside are left out.
void WalkRegistryKey(HKEY root, const std::wstring& path, IRegistryWalkSink& sink);

// True when the key opens for reading, or fails to open only for lack of
// access (the walk takes such keys over).
bool RegistryKeyWalkable(HKEY root, const std::wstring& path);

// True when the subkey of `parent` is a registry link. Opened the usual way
// a link is the key it leads to, which may lie anywhere in the hive.
bool IsRegistryLink(HKEY parent, const std::wstring& subkey);

// True when a key below `base` on the way to `path` (below it), `path`
// included, is a registry link: what a walk found there may since have been
// replaced by a link, and removing through it would reach the key it leads to.
bool RegistryLinkOnTheWay(HKEY root, const std::wstring& base, const std::wstring& path);
