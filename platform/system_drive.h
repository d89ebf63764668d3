// Windows resolves a rooted path without a drive ("\Program Files\x") on the
// current directory's drive, which may be a removable or network drive. Paths
// of installed programs are meant on the system drive instead.
#pragma once

#include <string>
#include <string_view>

namespace vrn {

// path on drive ("C:") when path is rooted without a drive: one slash or
// backslash, not two (a UNC path names its server). Every other path as given.
std::string RootedOnDrive(std::string_view drive, std::string_view path);

// Windows only: RootedOnDrive on the drive of the Windows directory.
std::string RootedOnSystemDrive(std::string_view path);

}  // namespace vrn
