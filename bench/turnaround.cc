/*
 * Derives per-block turnarounds from the simulator's exchange log and reduces them to a median and
 * a 99th percentile. Turnarounds pairs each entry with the last earlier entry of the same kind.
 * Summarise sorts its own copy of the samples.
 */
#include "bench/turnaround.h"

#include <algorithm>

namespace bench {
namespace {

// The nearest-rank percentile p (0 < p <= 100) of sorted samples.
Nanos Percentile(const std::vector<Nanos>& sorted, int p) {
  // Rank is the ceiling of n·p/100, so 4 samples give rank 2 for p 50 and rank 4 for p 99. The
  // samples must not be empty.
  std::size_t rank = (sorted.size() * static_cast<std::size_t>(p) + 99) / 100;
  return sorted[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace

std::vector<Nanos> Turnarounds(const std::vector<gatewaysim::ExchangeTiming>& log,
                               std::int32_t method) {
  std::vector<Nanos> out;
  const gatewaysim::ExchangeTiming* previous = nullptr;
  for (const gatewaysim::ExchangeTiming& t : log) {
    if (t.method != method) continue;
    if (previous != nullptr && t.seq_num == previous->seq_num + 1) {
      out.push_back(std::chrono::duration_cast<Nanos>(t.received - previous->replied));
    }
    // Moves on every entry of the kind, paired or not, so a restart at seqNum 0 becomes the base
    // of the next pair.
    previous = &t;
  }
  return out;
}

TurnaroundStats Summarise(std::vector<Nanos> samples) {
  TurnaroundStats stats;
  stats.count = samples.size();
  if (samples.empty()) return stats;
  std::sort(samples.begin(), samples.end());
  stats.median = Percentile(samples, 50);
  stats.p99 = Percentile(samples, 99);
  return stats;
}

}  // namespace bench
