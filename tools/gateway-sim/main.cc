// gateway-sim: serves the gateway protocol on a pseudo-terminal whose path
// it prints as the first line of standard output. Runs until SIGTERM, SIGINT
// or the end of standard input.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "tools/gateway-sim/sim_flags.h"
#include "tools/gateway-sim/timing_log.h"

namespace {

int stop_pipe[2] = {-1, -1};

void OnSignal(int) {
  char b = 1;
  (void)!write(stop_pipe[1], &b, 1);
}

// Returns when a stop signal arrives or standard input ends.
void WaitForStop() {
  char buf[256];
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
    int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || fds[1].revents != 0) return;
    if (fds[0].revents & POLLNVAL) return;
    if (fds[0].revents != 0 && read(STDIN_FILENO, buf, sizeof buf) <= 0) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  auto [opts, err] = gatewaysim::ParseFlags(argc, argv);
  if (err) {
    std::cerr << err.text() << "\n" << gatewaysim::kUsage;
    return 2;
  }
  if (pipe(stop_pipe) != 0) return 1;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<gatewaysim::TimingLog> timing_log;
  if (!opts.timing_log.empty()) {
    auto [log, log_err] = gatewaysim::TimingLog::Create(opts.timing_log);
    if (log_err) {
      std::cerr << log_err.text() << "\n";
      return 1;
    }
    timing_log = std::move(log);
    opts.sim.on_exchange = [log = timing_log.get()](const gatewaysim::ExchangeTiming& t) {
      log->Write(t);
    };
  }

  auto [sim, start_err] = gatewaysim::Simulator::Start(opts.sim);
  if (start_err) {
    std::cerr << start_err.text() << "\n";
    return 1;
  }
  for (const gatewaysim::Fault& fault : opts.faults) sim->AddFault(fault);
  std::cout << sim->slave_path() << std::endl;
  WaitForStop();
  sim.reset();  // no more exchanges to log
  if (timing_log) {
    if (auto close_err = timing_log->Close()) {
      std::cerr << close_err.text() << "\n";
      return 1;
    }
  }
  return 0;
}
