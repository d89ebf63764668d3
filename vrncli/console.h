// The process's standard output and standard error as writers.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/error.h"
#include "platform/stream.h"

namespace vrncli {

// Makes standard output and standard error write every byte as given, so
// that each line ends with LF alone on every platform, and makes a write to
// a closed pipe fail with an error instead of ending the process by a signal.
void SetUpConsole();

// Writes to a C stream and flushes, so that the order of lines across the
// two streams is the order in which they were written.
class ConsoleWriter : public vrn::Writer {
 public:
  explicit ConsoleWriter(std::FILE* stream) : stream_(stream) {}
  vrn::Error Write(std::string_view data) override;

 private:
  std::FILE* stream_;
};

}  // namespace vrncli
