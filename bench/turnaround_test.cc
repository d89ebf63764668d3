/*
 * Checks the block pairing of Turnarounds and the nearest-rank percentiles of Summarise on
 * hand-built exchange logs.
 */
#include "bench/turnaround.h"

#include <vector>

#include "gtest/gtest.h"

namespace bench {
namespace {

using std::chrono::steady_clock;
using vrnpb::USBFRAME;

gatewaysim::ExchangeTiming At(std::int32_t method, std::uint32_t seq, long long received_ns,
                              long long replied_ns) {
  return {method, seq, steady_clock::time_point(Nanos(received_ns)),
          steady_clock::time_point(Nanos(replied_ns))};
}

// Pairs only consecutive blocks of one kind: not across kinds, nor across
// the start of a new transfer.
TEST(TurnaroundTest, PairsConsecutiveBlocksOfOneKind) {
  const std::vector<gatewaysim::ExchangeTiming> log = {
      At(USBFRAME::FTP_POST, 0, 100, 110),  At(USBFRAME::FTP_POST, 1, 130, 140),
      At(USBFRAME::FTP_POST, 2, 145, 150),  At(USBFRAME::FTP_GET, 0, 1000, 1010),
      At(USBFRAME::FTP_GET, 1, 1017, 1020), At(USBFRAME::FTP_POST, 0, 2000, 2010),
      At(USBFRAME::FTP_POST, 1, 2050, 2060)};

  // The POST pairs are 130-110, 145-140 and 2050-2010. The POST seqNum 0 at 2000 follows seqNum 2
  // and closes no pair, and the GET entries in between are skipped.
  EXPECT_EQ(Turnarounds(log, USBFRAME::FTP_POST),
            (std::vector<Nanos>{Nanos(20), Nanos(5), Nanos(40)}));
  EXPECT_EQ(Turnarounds(log, USBFRAME::FTP_GET), std::vector<Nanos>{Nanos(7)});
  EXPECT_TRUE(Turnarounds(log, USBFRAME::STATUS_GET).empty());
}

TEST(TurnaroundTest, NearestRankPercentiles) {
  struct Case {
    std::vector<long long> samples;
    long long median, p99;
  };
  // Four samples give median rank 2 and p99 rank 4; an empty set leaves every figure at zero.
  const Case cases[] = {
      {{7}, 7, 7},
      {{4, 1, 3, 2}, 2, 4},
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<Nanos> samples;
    for (long long s : c.samples) samples.push_back(Nanos(s));
    TurnaroundStats stats = Summarise(samples);
    EXPECT_EQ(stats.count, c.samples.size());
    EXPECT_EQ(stats.median, Nanos(c.median));
    EXPECT_EQ(stats.p99, Nanos(c.p99));
  }
  // 1..200: the 100th and the 198th.
  std::vector<Nanos> many;
  // Added in descending order so that Summarise has to sort. With 200 samples the ranks are
  // (200·50+99)/100 = 100 and (200·99+99)/100 = 198.
  for (int i = 200; i >= 1; --i) many.push_back(Nanos(i));
  TurnaroundStats stats = Summarise(many);
  EXPECT_EQ(stats.median, Nanos(100));
  EXPECT_EQ(stats.p99, Nanos(198));
}

}  // namespace
}  // namespace bench
