// Local files of the transfers. Failures carry the system's own message, as
// "open PATH: <message>", "read PATH: <message>" and so on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/stream.h"

namespace vrn {

// The open file as the OS knows it, defined and freed only by the OS half, so
// that the portable half (file.cc) never needs its layout.
struct NativeFile;
struct NativeFileDeleter {
  void operator()(NativeFile* native) const;
};
using NativeFilePtr = std::unique_ptr<NativeFile, NativeFileDeleter>;

class InputFile;
class OutputFile;

Result<std::unique_ptr<InputFile>> OpenForReading(const std::string& path);
Result<std::unique_ptr<OutputFile>> CreateForWriting(const std::string& path);

// An existing file opened for reading.
class InputFile final : public Reader {
 public:
  ~InputFile() override;  // closes the file if Close was not called

  Result<std::size_t> Read(char* buf, std::size_t len) override;
  Error Close();  // later calls do nothing

 private:
  friend Result<std::unique_ptr<InputFile>> OpenForReading(const std::string& path);
  InputFile(std::string path, NativeFilePtr native);

  std::string path_;
  NativeFilePtr native_;
};

// A file created for writing, or an existing one emptied.
class OutputFile final : public Writer {
 public:
  ~OutputFile() override;  // closes the file if Close was not called

  Error Write(std::string_view data) override;
  Error Close();  // later calls do nothing

 private:
  friend Result<std::unique_ptr<OutputFile>> CreateForWriting(const std::string& path);
  OutputFile(std::string path, NativeFilePtr native);

  std::string path_;
  NativeFilePtr native_;
};

// The size in bytes of the file at path, learnt by opening it without
// waiting for a peer: a FIFO gives the size the file system has for it, 0.
Result<std::uint64_t> FileSize(const std::string& path);

}  // namespace vrn
