// transfer_bench: uploads and downloads a file through a pseudo-terminal to
// the gateway-sim program and prints, per direction, the payload rate, the
// turnaround per block and the peak resident memory of the client's process.
//
//   transfer_bench [--size MiB]...   (default: --size 16 --size 64)
//
// Each size runs in a process of its own, so that its peak resident set is
// its own.
#pragma once

namespace bench {

// The program: a Markdown table on standard output; 0 when every run
// succeeded, 1 when one failed, 2 on a usage error.
int Main(int argc, char** argv);

}  // namespace bench
