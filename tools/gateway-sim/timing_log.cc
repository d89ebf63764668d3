/*
 * Writes and reads the timing log's lines and owns the log file. FormatTimingLine and
 * ParseTimingLine are inverses over four numbers, with the instants as steady_clock nanoseconds
 * since its epoch. Create opens the file, Write appends buffered lines and only notes failures,
 * and Close reports them together with the fclose result.
 */
#include "tools/gateway-sim/timing_log.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace gatewaysim {
namespace {

using Clock = std::chrono::steady_clock;

long long Nanoseconds(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// duration_cast truncates if the clock's tick is coarser than a nanosecond.
Clock::time_point FromNanoseconds(long long ns) {
  return Clock::time_point(
      std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
}

// Reads errno when called, so it must follow the failing call directly.
vrn::Error SystemError(const std::string& what, const std::string& path) {
  return vrn::Error::New("gateway-sim: " + what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

std::string FormatTimingLine(const ExchangeTiming& timing) {
  // Wide enough for the longest line: 11 + 10 + 20 + 20 characters, three spaces, the newline and
  // the NUL make 66.
  char line[96];
  std::snprintf(line, sizeof line, "%" PRId32 " %" PRIu32 " %lld %lld\n", timing.method,
                timing.seq_num, Nanoseconds(timing.received), Nanoseconds(timing.replied));
  return line;
}

std::optional<ExchangeTiming> ParseTimingLine(const std::string& line) {
  std::int32_t method = 0;
  std::uint32_t seq = 0;
  long long received = 0, replied = 0;
  int end = 0;
  // %n records how far parsing got without counting as a field, so any trailing text fails the
  // size check.
  if (std::sscanf(line.c_str(), "%" SCNd32 " %" SCNu32 " %lld %lld%n", &method, &seq, &received,
                  &replied, &end) != 4 ||
      static_cast<std::size_t>(end) != line.size()) {
    return std::nullopt;
  }
  return ExchangeTiming{method, seq, FromNanoseconds(received), FromNanoseconds(replied)};
}

vrn::Result<std::unique_ptr<TimingLog>> TimingLog::Create(const std::string& path) {
  // The 'e' mode flag (glibc) opens the file close-on-exec.
  std::FILE* file = std::fopen(path.c_str(), "we");
  if (file == nullptr) return {nullptr, SystemError("open", path)};
  return {std::unique_ptr<TimingLog>(new TimingLog(path, file)), {}};
}

TimingLog::~TimingLog() {
  if (file_ != nullptr) std::fclose(file_);
}

void TimingLog::Write(const ExchangeTiming& timing) {
  std::string line = FormatTimingLine(timing);
  // failed_ stays set, so a single short write makes Close fail.
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) failed_ = true;
}

vrn::Error TimingLog::Close() {
  // file_ is cleared first, so a second Close returns no error and the destructor does not close
  // the file again.
  if (file_ == nullptr) return {};
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0 || failed_) return SystemError("write", path_);
  return {};
}

}  // namespace gatewaysim
