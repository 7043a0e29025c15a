#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/ShredOutcome.h"

class CDeleteOnReboot;
class CShredderRandom;
class IStorageFacts;

// What one overwrite pass writes: every byte 0x00, every byte 0xFF, or a
// cluster-sized block of random bytes repeated over the whole file.
enum class PassFill { Zeros, Ones, Random };

// The passes for an overwrite count: none for 0; (passes - 1) / 2 pairs of a
// zero pass and a 0xFF pass, then one random pass. Even counts thus write one
// pass fewer than asked rather than leave the pairing undefined.
std::vector<PassFill> OverwritePassPlan(int passes);

// The root of the volume holding the path: "C:\" for a drive path,
// "\\server\share\" for a network path; empty when neither.
std::wstring VolumeRootOf(const std::wstring& path);

// Bytes per cluster of the volume holding the path; 0 when unknown.
DWORD ClusterSizeOf(const std::wstring& path);

// The name with every character except "." replaced by a random letter or
// digit, so the name's length and its dots give nothing away.
std::wstring RandomSameLengthName(const std::wstring& name, CShredderRandom& random);

struct SecureDeleteContext {
    int passes = 1;                                // 0: remove without overwriting
    CShredderRandom* random = nullptr;             // required
    CDeleteOnReboot* deleteOnReboot = nullptr;     // null: nothing is scheduled
    std::function<bool()> cancelled;               // empty: never cancelled
    IStorageFacts* facts = nullptr;                // null: no caveats are looked for
    ShredOutcome* outcome = nullptr;               // null: the outcome is not kept
    bool IsCancelled() const { return cancelled && cancelled(); }
};

// The cluster-sized block one pass repeats: zeros, 0xFF bytes, or fresh
// random bytes.
std::vector<std::uint8_t> PassPattern(PassFill fill, DWORD clusterSize, CShredderRandom& random);

// The block repeated to the largest whole number of copies that fits one
// large write (at least one copy), and no more than `size` bytes need.
std::vector<std::uint8_t> RepeatPattern(const std::vector<std::uint8_t>& cluster, std::uint64_t size);

// Overwrites an open file of `size` bytes with the passes of the plan. Each
// pass writes, from offset 0, the cluster-sized pattern repeated to the
// file's length, in large writes that each hold a whole number of patterns,
// and is flushed to the disk before the next pass. Zero and 0xFF passes are
// best effort; the result is whether the final pass was written completely.
bool OverwriteOpenFile(HANDLE file, std::uint64_t size, DWORD clusterSize, const std::vector<PassFill>& plan,
                       SecureDeleteContext& context);

// Overwrites the file (unless compressed, encrypted or sparse: their data
// does not lie where a write would land; hard-linked: its data stays in use
// under its other names; or a cloud placeholder, which is never opened for
// writing because that would download it first), renames it to a random name
// of the same length and deletes it. A missing path counts as deleted. An
// empty folder is removed; a folder link (junction, symbolic link, mount
// point) is removed as a link, never followed. What cannot go now is
// scheduled for the next restart (unless cancelled) and reported as a
// failure. The outcome, when asked for, says which of these happened and
// what could not be guaranteed (ShredOutcome.h).
bool SecureDelete(const std::wstring& path, bool switchOffRedirection, SecureDeleteContext& context);

// Removes a folder that is empty, or a link to a folder without touching what
// it points to. Returns false with the error code when the folder stays; a
// missing folder counts as removed.
bool RemoveFolderOrLink(const std::wstring& path, DWORD* error = nullptr);
