/*
 * Measures file transfers at several sizes. Main parses the --size arguments, prints the Markdown
 * table header, and runs each size in a forked child. The child calls RunTransfers and prints one
 * upload row and one download row. The parent only collects each child's exit status, so one
 * failed size does not stop the others.
 */
#include "bench/bench_app.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/transfer_run.h"

namespace bench {
namespace {

constexpr char kUsage[] = "usage: transfer_bench [--size MiB]...\n";
// A cap of 1048576 MiB, so mib × 1024 × 1024 fits in the uint64 byte count.
constexpr unsigned long kMaxSizeMib = 1024 * 1024;

bool ParseSizes(int argc, char** argv, std::vector<unsigned long>* sizes) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Every argument must be "--size" followed by a value; a trailing "--size" is a usage error.
    if (arg != "--size" || i + 1 == argc) return false;
    char* end = nullptr;
    unsigned long mib = std::strtoul(argv[++i], &end, 10);
    // Rejects an empty value, trailing characters, zero, and values over the cap; "-1" wraps to
    // ULONG_MAX in strtoul and fails the cap.
    if (*argv[i] == '\0' || *end != '\0' || mib == 0 || mib > kMaxSizeMib) return false;
    sizes->push_back(mib);
  }
  if (sizes->empty()) *sizes = {16, 64};
  return true;
}

std::string Micros(Nanos d) {
  char text[32];
  // Nanoseconds to microseconds; for example 1500 ns prints "1.5 us".
  std::snprintf(text, sizeof text, "%.1f us", static_cast<double>(d.count()) / 1000.0);
  return text;
}

std::string Mib(long kib) {
  char text[32];
  // For example 2048 KiB prints "2.0 MiB".
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024.0);
  return text;
}

void PrintRow(unsigned long mib, const char* direction, long start_rss_kib,
              const DirectionFigures& f) {
  // The columns follow the header that Main prints.
  std::printf("| %lu MiB | %s | %.1f | %zu | %s | %s | %s | %s |\n", mib, direction,
              f.mib_per_second, f.turnaround.count, Micros(f.turnaround.median).c_str(),
              Micros(f.turnaround.p99).c_str(), Mib(start_rss_kib).c_str(),
              Mib(f.peak_rss_kib).c_str());
}

int RunOne(unsigned long mib) {
  const char* tmp = std::getenv("TMPDIR");
  // For example 16 MiB is 16777216 bytes. An unset or empty TMPDIR falls back to /tmp.
  RunOptions opts{.size = static_cast<std::uint64_t>(mib) * 1024 * 1024,
                  .sim_program = VRN_GATEWAY_SIM_BIN,
                  .temp_parent = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp"};
  auto [figures, err] = RunTransfers(opts);
  if (err) {
    std::fprintf(stderr, "transfer_bench: %lu MiB: %s\n", mib, err.text().c_str());
    return 1;
  }
  PrintRow(mib, "upload", figures.start_rss_kib, figures.upload);
  PrintRow(mib, "download", figures.start_rss_kib, figures.download);
  return 0;
}

// Runs RunOne(mib) in a child process; true when it succeeded.
bool RunInChild(unsigned long mib) {
  // Flushing before fork keeps buffered output from being printed by both processes.
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int status = RunOne(mib);
    std::fflush(stdout);
    // _exit does not flush stdio, so the rows were flushed just above.
    _exit(status);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "transfer_bench: %lu MiB: ended by signal %d\n", mib, WTERMSIG(status));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int Main(int argc, char** argv) {
  std::vector<unsigned long> sizes;
  if (!ParseSizes(argc, argv, &sizes)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::printf(
      "| file | direction | MiB/s | block pairs | turnaround median | turnaround p99 | "
      "RSS at start | peak RSS |\n"
      "|---|---|---|---|---|---|---|---|\n");
  bool ok = true;
  // RunInChild comes first, so every size runs even after a failure.
  for (unsigned long mib : sizes) ok = RunInChild(mib) && ok;
  return ok ? 0 : 1;
}

}  // namespace bench
