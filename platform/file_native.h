// The OS primitives under InputFile and OutputFile, defined once per OS in
// file_posix.cc and file_win32.cc; file.cc builds the portable half on them.
#pragma once

#include <string>

#include "platform/error.h"
#include "platform/file.h"

namespace vrn {

enum class FileAccess {
  kRead,    // an existing file, for reading
  kCreate,  // created for writing, or an existing one emptied
};

// Opens the file at path; failures read "open PATH: <system message>".
Result<NativeFilePtr> OpenNative(const std::string& path, FileAccess access);

// Closes native unless it is closed already; failures read
// "close PATH: <system message>".
Error CloseNative(NativeFile& native, const std::string& path);

}  // namespace vrn
