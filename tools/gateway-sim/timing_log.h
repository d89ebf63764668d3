// The timing log of the gateway-sim program: one text line per exchange,
// "<requestMethod> <seqNum> <received> <replied>", the two instants in
// nanoseconds of the monotonic clock.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/error.h"
#include "tools/gateway-sim/gateway_sim.h"

namespace gatewaysim {

std::string FormatTimingLine(const ExchangeTiming& timing);
// The line's fields (without its line end); unset when it is not such a line.
std::optional<ExchangeTiming> ParseTimingLine(const std::string& line);

class TimingLog {
 public:
  static vrn::Result<std::unique_ptr<TimingLog>> Create(const std::string& path);
  TimingLog(const TimingLog&) = delete;
  TimingLog& operator=(const TimingLog&) = delete;
  ~TimingLog();

  // Buffered; Close writes out what is left.
  void Write(const ExchangeTiming& timing);
  vrn::Error Close();

 private:
  TimingLog(std::string path, std::FILE* file) : path_(std::move(path)), file_(file) {}
  std::string path_;
  std::FILE* file_;
  bool failed_ = false;
};

}  // namespace gatewaysim
