#pragma once
#include <windows.h>

#include <map>
#include <mutex>
#include <string>

// The facts about files and volumes that decide what an overwrite can
// guarantee. Only the platform knows them (file attributes, the disk's seek
// penalty and trim state, shadow copies); the shredder asks through this
// interface, so each caveat is tested through the same code that reads the
// real facts on Windows.
enum class Tristate { No, Yes, Unknown };

class IStorageFacts {
public:
    virtual ~IStorageFacts() = default;
    // The file's attributes (INVALID_FILE_ATTRIBUTES when it cannot be read).
    virtual DWORD Attributes(const std::wstring& path) = 0;
    // Whether the disk under the volume may keep older copies of rewritten
    // data: Yes for a disk without seek penalty (solid-state) or with trim.
    virtual Tristate KeepsOlderCopies(const std::wstring& volumeRoot) = 0;
    virtual Tristate HasShadowCopies(const std::wstring& volumeRoot) = 0;
};

// True for the attributes of a cloud storage placeholder whose contents are
// fetched when it is opened or read.
bool IsCloudPlaceholder(DWORD attributes);

// The platform's answers; volume facts are looked up once per volume.
class CStorageFacts final : public IStorageFacts {
public:
    DWORD Attributes(const std::wstring& path) override;
    Tristate KeepsOlderCopies(const std::wstring& volumeRoot) override;
    Tristate HasShadowCopies(const std::wstring& volumeRoot) override;

private:
    std::mutex m_lock;
    std::map<std::wstring, Tristate> m_olderCopies;
    std::map<std::wstring, Tristate> m_shadowCopies;
};
