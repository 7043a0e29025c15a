#pragma once
#include <string>

// The form of an absolute path that the platform takes literally. Ordinary
// paths are trimmed on the way in: a last component "notes." or "notes "
// names "notes", a different file. When a component ends in a dot or a space,
// the path gets the "\\?\" prefix ("\\?\UNC\" for a network path), which
// turns that trimming off; every other path is returned unchanged, as is one
// that is relative, holds "/" or has "." or ".." components (which only the
// trimming resolves).
std::wstring ExactPath(const std::wstring& path);
