// The command line of the gateway-sim program.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"
#include "tools/gateway-sim/gateway_sim.h"

namespace gatewaysim {

// Written to standard error after the error text whenever ParseFlags fails. RejectsBadFlags
// compares it byte for byte, so any edit here changes that expectation.
inline constexpr const char* kUsage =
    "usage: gateway-sim [--status-serial S] [--link-code C] [--link-code-expiration N]\n"
    "                   [--magic N] [--card-cert PATH] [--files DIR] [--expired]\n"
    "                   [--cert-cn CN] [--fail KIND=CODE]... [--timing-log PATH]\n"
    "Prints the terminal's path, then serves until SIGTERM, SIGINT or the end of\n"
    "standard input.\n"
    "  --magic          the certificate-command key, in the form that the\n"
    "                   program's build takes it (decimal or 0x hex); default 0\n"
    "  --expired        the device certificate expired at the end of 2016\n"
    "  --fail KIND=CODE every request of KIND (a request name such as STATUS_GET,\n"
    "                   or ANY) is answered with CODE (a response code name, a\n"
    "                   number, or NONE for no code)\n"
    "  --timing-log     write one line per exchange to PATH: the request's kind\n"
    "                   and block number, and the monotonic clock in nanoseconds\n"
    "                   when the request had arrived and when the reply was written\n";

// Everything the command line sets. main passes sim to Simulator::Start, adds the faults one by
// one after the start, and opens timing_log before the start.
struct SimFlags {
  // main fills on_exchange here only when a timing log is asked for.
  Options sim;
  std::vector<Fault> faults;
  std::string timing_log;  // empty: none
};

// Reads argv[1] onward. On the first bad flag it returns the error along with a default SimFlags.
vrn::Result<SimFlags> ParseFlags(int argc, char** argv);

}  // namespace gatewaysim
