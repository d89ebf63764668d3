// The process's standard output and standard error as writers.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/error.h"
#include "platform/stream.h"

namespace vrncli {

// Makes standard output and standard error write every byte as given, so
// that each line ends with LF alone on every platform, and makes a write to
// a closed pipe fail with an error instead of ending the process by a signal.
void SetUpConsole();

// The writer of stream, standard output or standard error. To a pipe or a
// file it writes the bytes as given on every platform; on Windows a console
// gets them as the characters they encode, since it would show the bytes in
// its code page.
std::unique_ptr<vrn::Writer> StandardWriter(std::FILE* stream);

// Writes to a C stream and flushes, so that the order of lines across the
// two streams is the order in which they were written.
class StreamWriter : public vrn::Writer {
 public:
  explicit StreamWriter(std::FILE* stream) : stream_(stream) {}
  vrn::Error Write(std::string_view data) override;

 private:
  std::FILE* stream_;
};

}  // namespace vrncli
