// The gateway-sim program as scripts use it: path on the first line, serves
// until standard input ends.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tools/gateway-sim/sim_flags.h"
#include "tools/gateway-sim/test_port.h"
#include "tools/gateway-sim/timing_log.h"

extern char** environ;

namespace gatewaysim {
namespace {

using vrnpb::USBFRAME;

// The program with pipes on its standard input and output.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    args.insert(args.begin(), VRN_GATEWAY_SIM_BIN);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
  }
  ~SimProcess() {
    if (stdin_ >= 0) close(stdin_);
    close(stdout_);
    close(stderr_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Standard output up to its first line end, or to its end.
  std::string ReadLine() {
    std::string line;
    char c;
    while (poll_in(stdout_) && read(stdout_, &c, 1) == 1) {
      line.push_back(c);
      if (c == '\n') break;
    }
    return line;
  }

  // Standard error to its end.
  std::string ReadErrors() {
    std::string text;
    char buf[512];
    ssize_t n;
    while (poll_in(stderr_) && (n = read(stderr_, buf, sizeof buf)) > 0) text.append(buf, n);
    return text;
  }

  void Kill(int sig) { kill(pid_, sig); }

  int CloseInputAndWait() {
    close(stdin_);
    stdin_ = -1;
    return Wait();
  }

  // The exit status; -1 when still running after 5 s.
  int Wait() {
    for (int i = 0; i < 500; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(10000);
    }
    return -1;
  }

 private:
  static bool poll_in(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 5000) == 1;
  }
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
};

TEST(GatewaySimProgramTest, ServesUntilStandardInputEnds) {
  SimProcess sim({"--status-serial", "SN9", "--link-code=ABC", "--fail", "GETCERT=9"});
  std::string line = sim.ReadLine();
  ASSERT_FALSE(line.empty());
  ASSERT_EQ(line.back(), '\n');
  {
    TestPort port(line.substr(0, line.size() - 1));
    USBFRAME status_get, get_cert;
    status_get.set_requestmethod(USBFRAME::STATUS_GET);
    get_cert.set_requestmethod(USBFRAME::GETCERT);

    USBFRAME status = port.Exchange(status_get);
    EXPECT_EQ(status.status().serialnumber(), "SN9");
    EXPECT_EQ(status.status().linkcode(), "ABC");
    EXPECT_EQ(port.Exchange(get_cert).responsecode(), 9);
    EXPECT_EQ(port.Exchange(get_cert).responsecode(), 9);
  }
  EXPECT_EQ(sim.CloseInputAndWait(), 0);
}

TEST(GatewaySimProgramTest, WritesTheTimingLogByTheEnd) {
  char dir[] = "/tmp/gateway-sim-main-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string log = std::string(dir) + "/timing.log";
  SimProcess sim({"--timing-log", log});
  std::string line = sim.ReadLine();
  ASSERT_FALSE(line.empty());
  {
    TestPort port(line.substr(0, line.size() - 1));
    USBFRAME status_get;
    status_get.set_requestmethod(USBFRAME::STATUS_GET);
    EXPECT_EQ(port.Exchange(status_get).responsecode(), USBFRAME::OK);
  }
  EXPECT_EQ(sim.CloseInputAndWait(), 0);

  std::ifstream in(log);
  std::ostringstream text;
  text << in.rdbuf();
  std::string lines = text.str();
  ASSERT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
  std::optional<ExchangeTiming> timing = ParseTimingLine(lines.substr(0, lines.size() - 1));
  ASSERT_TRUE(timing.has_value()) << lines;
  EXPECT_EQ(timing->method, USBFRAME::STATUS_GET);
  EXPECT_LE(timing->received, timing->replied);
  unlink(log.c_str());
  rmdir(dir);
}

TEST(GatewaySimProgramTest, StopsOnSignals) {
  for (int sig : {SIGTERM, SIGINT}) {
    SimProcess sim({});
    EXPECT_EQ(sim.ReadLine().rfind("/dev/", 0), 0u);
    sim.Kill(sig);
    EXPECT_EQ(sim.Wait(), 0);
  }
}

TEST(GatewaySimProgramTest, RejectsBadFlags) {
  SimProcess sim({"--fail", "STATUS_GET"});
  EXPECT_EQ(sim.ReadLine(), "");
  EXPECT_EQ(sim.ReadErrors(),
            std::string("gateway-sim: --fail wants KIND=CODE: STATUS_GET\n") + kUsage);
  EXPECT_EQ(sim.CloseInputAndWait(), 2);
}

TEST(SimFlagsTest, ParsesMagicFailuresAndExpiry) {
  const char* args[] = {"gateway-sim",     "--magic", "0x10",
                        "--fail=ANY=NONE", "--fail",  "FTP_GET=ERROR_FILE_NOT_FOUND",
                        "--expired"};
  auto [flags, err] = ParseFlags(7, const_cast<char**>(args));
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(flags.sim.magic, 16u);
  ASSERT_EQ(flags.faults.size(), 2u);
  EXPECT_FALSE(flags.faults[0].method.has_value());
  EXPECT_FALSE(flags.faults[0].code.has_value());
  EXPECT_EQ(flags.faults[1].method, USBFRAME::FTP_GET);
  EXPECT_EQ(flags.faults[1].code, USBFRAME::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(flags.faults[1].times, Fault::kEvery);
  ASSERT_TRUE(flags.sim.validity.has_value());
  EXPECT_LT(flags.sim.validity->not_after, std::time(nullptr));

  // The program's own key parser, also for the refusals; no default from
  // the environment.
  setenv("VRNCLI_CERT_MAGIC", "0x2A", 1);
  const char* none[] = {"gateway-sim"};
  EXPECT_EQ(ParseFlags(1, const_cast<char**>(none)).value.sim.magic, 0u);
  unsetenv("VRNCLI_CERT_MAGIC");
  for (const char* bad : {"4294967296", "0x", "-1", "12a", ""}) {
    const char* with_bad[] = {"gateway-sim", "--magic", bad};
    EXPECT_EQ(ParseFlags(3, const_cast<char**>(with_bad)).err.text(),
              std::string("gateway-sim: bad magic: ") + bad);
  }
}

}  // namespace
}  // namespace gatewaysim
