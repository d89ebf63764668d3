// One benchmark run: a file of the given size uploaded to the gateway-sim
// program and downloaded again through the project's Client, in this
// process, over a pseudo-terminal.
#pragma once

#include <cstdint>
#include <string>

#include "bench/turnaround.h"
#include "platform/error.h"

namespace bench {

struct RunOptions {
  std::uint64_t size = 0;   // bytes of the file transferred
  std::string sim_program;  // path of gateway-sim
  std::string temp_parent;  // where the run's scratch directory goes
};

struct DirectionFigures {
  double seconds = 0;         // wall time of the Client call
  double mib_per_second = 0;  // payload MiB over seconds
  TurnaroundStats turnaround;
  long peak_rss_kib = 0;  // this process's peak resident set after the call
};

struct RunFigures {
  long start_rss_kib = 0;  // peak resident set before the first transfer
  DirectionFigures upload;
  DirectionFigures download;
};

// Fails when a transfer fails or the downloaded file differs from the
// uploaded one.
vrn::Result<RunFigures> RunTransfers(const RunOptions& opts);

}  // namespace bench
