/*
 * Holds the path beside the OS handle that OpenNative returns, so that each close reports through
 * CloseNative with that path.
 */
#include "platform/file.h"

#include <utility>

#include "platform/file_native.h"

namespace vrn {

InputFile::InputFile(std::string path, NativeFilePtr native)
    : path_(std::move(path)), native_(std::move(native)) {}

// The close error is dropped here; callers who need it call Close before destruction.
InputFile::~InputFile() { (void)Close(); }

Error InputFile::Close() { return CloseNative(*native_, path_); }

OutputFile::OutputFile(std::string path, NativeFilePtr native)
    : path_(std::move(path)), native_(std::move(native)) {}

OutputFile::~OutputFile() { (void)Close(); }

Error OutputFile::Close() { return CloseNative(*native_, path_); }

Result<std::unique_ptr<InputFile>> OpenForReading(const std::string& path) {
  auto [native, err] = OpenNative(path, FileAccess::kRead);
  // The failure comes back as OpenNative gave it, with no file.
  if (err) return {nullptr, err};
  // new rather than make_unique, since the constructor is private and only this friend may call
  // it.
  return {std::unique_ptr<InputFile>(new InputFile(path, std::move(native))), {}};
}

Result<std::unique_ptr<OutputFile>> CreateForWriting(const std::string& path) {
  auto [native, err] = OpenNative(path, FileAccess::kCreate);
  if (err) return {nullptr, err};
  return {std::unique_ptr<OutputFile>(new OutputFile(path, std::move(native))), {}};
}

}  // namespace vrn
