// Turnaround per block as the simulator sees it: from the moment it had
// written the reply to block N to the moment it read the end flag of the
// request for block N+1. That is the client's own turnaround (reply received
// to next request written) plus one pass through the pseudo-terminal each
// way and the wake-ups of both processes, so it bounds the client's from
// above.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "tools/gateway-sim/gateway_sim.h"

namespace bench {

using Nanos = std::chrono::nanoseconds;

struct TurnaroundStats {
  std::size_t count = 0;  // pairs of consecutive blocks measured
  Nanos median{0};
  Nanos p99{0};
};

// The turnarounds between consecutive blocks (seqNum N, then N+1) of
// requests of kind method, in log order. A request whose seqNum does not
// follow its predecessor's (a new transfer starts at 0) closes no pair.
std::vector<Nanos> Turnarounds(const std::vector<gatewaysim::ExchangeTiming>& log,
                               std::int32_t method);

// Nearest-rank percentiles of the samples, which it sorts.
TurnaroundStats Summarise(std::vector<Nanos> samples);

}  // namespace bench
