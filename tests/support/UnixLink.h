#pragma once
#include <string>

namespace testsupport {

// Wine shows a Unix symbolic link to a folder as a directory with the
// reparse-point attribute, the nearest thing to a junction it offers
// (CreateSymbolicLinkW reports success there but creates nothing). These make
// and remove such links from inside the Wine process itself; both return
// false when not running under Wine.
bool MakeUnixSymlink(const std::wstring& target, const std::wstring& link);
bool RemoveUnixSymlink(const std::wstring& link);

}  // namespace testsupport
