/*
 * Runs one upload and one download of a generated file against the gateway simulator. A ScratchDir
 * holds the source file, the download, the timing log, and the gateway directory the simulator
 * serves. RunTransfers writes the file, starts the simulator, and times the Client's PostFile and
 * then GetFile, reading the peak resident set after each. Only after that does it stop the
 * simulator, compare the files and read the timing log, so that work stays out of the memory
 * figures. The turnaround figures come from the simulator's per-exchange log, split by frame type.
 */
#include "bench/transfer_run.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/file.h"
#include "testsupport/sim_process.h"
#include "testsupport/temp_dir.h"
#include "tools/gateway-sim/timing_log.h"
#include "vrnconfig/vrnusb/vrnusbclient.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Test data is made and compared in pieces of this size, never whole.
constexpr std::size_t kChunk = 64 * 1024;
// The file name on the gateway side; the upload stores it, and the download fetches the same name.
constexpr char kRemoteName[] = "bench.bin";

// ru_maxrss is the peak so far, so it never falls: the download figure also covers the upload's
// peak.
long PeakRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
}

// A scratch directory with the run's files, removed with them at the end.
class ScratchDir {
 public:
  static vrn::Result<std::unique_ptr<ScratchDir>> Create(const std::string& parent) {
    auto [tmp, err] = testsupport::TempDir::Create("transfer-bench", parent);
    if (err) return {nullptr, err};
    // The TempDir moves into the ScratchDir, which now owns its removal.
    auto dir = std::unique_ptr<ScratchDir>(new ScratchDir(std::move(tmp)));
    // The simulator serves this subdirectory, so it must exist before the simulator starts.
    if (mkdir(dir->gateway().c_str(), 0700) != 0) {
      return {nullptr, vrn::Error::New("mkdir " + dir->gateway() + ": " + std::strerror(errno))};
    }
    return {std::move(dir), {}};
  }

  std::string source() const { return dir_.Path("source.bin"); }
  std::string download() const { return dir_.Path("download.bin"); }
  std::string timing_log() const { return dir_.Path("timing.log"); }
  std::string gateway() const { return dir_.Path("gateway"); }
  std::string stored() const { return gateway() + "/" + kRemoteName; }

 private:
  explicit ScratchDir(testsupport::TempDir dir) : dir_(std::move(dir)) {}
  testsupport::TempDir dir_;
};

// Ends the simulator's standard input and waits for it to exit with status 0.
vrn::Error StopSim(testsupport::SimProcess* sim) {
  // nullopt when the simulator is still running after 30 s.
  std::optional<int> status = sim->Stop(std::chrono::seconds(30));
  if (!status) return vrn::Error::New("gateway-sim did not stop");  // killed with sim
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    return vrn::Error::New("gateway-sim failed (wait status " + std::to_string(*status) + ")");
  }
  return {};
}

// Pseudo-random bytes (xorshift64), so that every byte value, the two the
// frames escape included, turns up as often as in compressed data.
class ByteStream {
 public:
  void Fill(char* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      state_ ^= state_ << 13;
      state_ ^= state_ >> 7;
      state_ ^= state_ << 17;
      // Each output byte is the top byte of the state after one xorshift step, and the sequence
      // restarts from the same seed for every file.
      out[i] = static_cast<char>(state_ >> 56);
    }
  }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

vrn::Error WriteTestFile(const std::string& path, std::uint64_t size) {
  auto [file, err] = vrn::CreateForWriting(path);
  if (err) return err;
  ByteStream bytes;
  std::vector<char> chunk(kChunk);
  for (std::uint64_t left = size; left > 0;) {
    // The last piece is shorter; for example 100000 bytes are written as 65536 and then 34464.
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
    bytes.Fill(chunk.data(), n);
    if (auto werr = file->Write(std::string_view(chunk.data(), n))) return werr;
    left -= n;
  }
  return file->Close();
}

// Reads up to chunk.size() bytes, short only at the end of the file.
vrn::Result<std::size_t> ReadFull(vrn::InputFile& file, std::vector<char>& chunk) {
  std::size_t got = 0;
  // Read may return fewer bytes than asked, so it is repeated until the chunk is full or Read
  // returns 0.
  while (got < chunk.size()) {
    auto [n, err] = file.Read(chunk.data() + got, chunk.size() - got);
    if (err) return {got, err};
    if (n == 0) break;
    got += n;
  }
  return {got, {}};
}

vrn::Error CompareFiles(const std::string& a_path, const std::string& b_path) {
  auto [a, aerr] = vrn::OpenForReading(a_path);
  if (aerr) return aerr;
  auto [b, berr] = vrn::OpenForReading(b_path);
  if (berr) return berr;
  std::vector<char> a_chunk(kChunk), b_chunk(kChunk);
  while (true) {
    auto [an, arerr] = ReadFull(*a, a_chunk);
    if (arerr) return arerr;
    auto [bn, brerr] = ReadFull(*b, b_chunk);
    if (brerr) return brerr;
    // Files of different lengths first differ in a byte count, so a prefix is not taken as a
    // match.
    if (an != bn || std::memcmp(a_chunk.data(), b_chunk.data(), an) != 0) {
      return vrn::Error::New(b_path + " differs from " + a_path);
    }
    // Both files ended together with every chunk equal.
    if (an == 0) return {};
  }
}

vrn::Result<std::vector<gatewaysim::ExchangeTiming>> ReadTimingLog(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {{}, vrn::Error::New("cannot read " + path)};
  std::vector<gatewaysim::ExchangeTiming> log;
  std::string line;
  // One line that fails to parse fails the whole read.
  while (std::getline(in, line)) {
    std::optional<gatewaysim::ExchangeTiming> timing = gatewaysim::ParseTimingLine(line);
    if (!timing) return {{}, vrn::Error::New(path + ": bad line: " + line)};
    log.push_back(*timing);
  }
  return {std::move(log), {}};
}

// Runs one Client call and takes its time and the peak resident set after it.
template <typename Call>
vrn::Result<DirectionFigures> Measure(std::uint64_t size, Call call) {
  DirectionFigures figures;
  const auto start = Clock::now();
  // On failure the figures are left at their defaults, and only the error matters.
  if (auto err = call()) return {figures, err};
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  figures.peak_rss_kib = PeakRssKib();
  // For example 64 MiB in 2 s is 32.0 MiB/s.
  figures.mib_per_second = static_cast<double>(size) / (1024.0 * 1024.0) / figures.seconds;
  return {figures, {}};
}

}  // namespace

vrn::Result<RunFigures> RunTransfers(const RunOptions& opts) {
  auto [dir, derr] = ScratchDir::Create(opts.temp_parent);
  if (derr) return {{}, derr};
  if (auto err = WriteTestFile(dir->source(), opts.size)) return {{}, err};
  auto [sim, serr] = testsupport::SimProcess::Start(
      opts.sim_program, {"--files", dir->gateway(), "--timing-log", dir->timing_log()});
  if (serr) return {{}, serr};
  if (sim->port_path().empty()) {
    return {{}, vrn::Error::New(opts.sim_program + " printed no terminal path")};
  }

  RunFigures figures;
  // Taken before the Client exists, as the baseline row value.
  figures.start_rss_kib = PeakRssKib();
  vrnusb::Client client{.Dev = sim->port_path()};
  // The upload must come first: the download fetches the file it stored under kRemoteName.
  auto [up, uerr] = Measure(opts.size, [&] { return client.PostFile(kRemoteName, dir->source()); });
  if (uerr) return {{}, vrn::Error::New("upload: " + uerr.text())};
  auto [down, gerr] =
      Measure(opts.size, [&] { return client.GetFile(kRemoteName, dir->download()); });
  if (gerr) return {{}, vrn::Error::New("download: " + gerr.text())};
  figures.upload = up;
  figures.download = down;

  // Everything below comes after the memory figures were taken.
  if (auto err = StopSim(sim.get())) return {{}, err};
  // The round trip counts only if the downloaded file matches the source byte for byte.
  if (auto err = CompareFiles(dir->source(), dir->download())) return {{}, err};
  // Read after the simulator has exited, when the log is no longer being written.
  auto [log, lerr] = ReadTimingLog(dir->timing_log());
  if (lerr) return {{}, lerr};
  // Upload turnarounds come from FTP_POST exchanges, and download turnarounds from FTP_GET.
  figures.upload.turnaround = Summarise(Turnarounds(log, vrnpb::USBFRAME::FTP_POST));
  figures.download.turnaround = Summarise(Turnarounds(log, vrnpb::USBFRAME::FTP_GET));
  return {figures, {}};
}

}  // namespace bench
