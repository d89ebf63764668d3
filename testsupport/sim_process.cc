/*
 * Starts the simulator as a child with piped standard input and output, then reads its output up
 * to the first newline; that line without its newline is the port path. Stop closes the child's
 * standard input, which the simulator takes as the sign to end, then waits.
 */
#include "testsupport/sim_process.h"

namespace testsupport {
namespace {

// Also bounds ReadErrors' drain.
constexpr std::chrono::seconds kFirstLineWait(10);

}  // namespace

vrn::Result<std::unique_ptr<SimProcess>> SimProcess::Start(const std::string& program,
                                                           const std::vector<std::string>& args,
                                                           Errors errors) {
  ChildOptions opts;
  opts.path = program;
  opts.argv = {program};
  opts.argv.insert(opts.argv.end(), args.begin(), args.end());
  opts.in = Stdio::Of(Stdio::kPipe);
  opts.out = Stdio::Of(Stdio::kPipe);
  // kInherited shares this process's standard error instead of capturing it.
  opts.err = Stdio::Of(errors == Errors::kCaptured ? Stdio::kPipe : Stdio::kInherit);
  auto [child, err] = Child::Start(opts);
  if (err) return {nullptr, err};
  std::unique_ptr<SimProcess> sim(new SimProcess(std::move(child)));
  // Start blocks up to 10 s for this line, and a partial line is kept as it came.
  sim->first_line_ = ReadUntil(sim->child_->out(), "\n", kFirstLineWait);
  return {std::move(sim), {}};
}

std::string SimProcess::port_path() const {
  // "/dev/pts/5\n" gives "/dev/pts/5"; "/dev/pts" without a newline gives "".
  if (!first_line_.ends_with('\n')) return "";
  return first_line_.substr(0, first_line_.size() - 1);
}

std::string SimProcess::ReadErrors() {
  std::string out, err;
  child_->Drain(&out, &err, kFirstLineWait);
  return err;
}

std::optional<int> SimProcess::Stop(std::chrono::milliseconds limit) {
  child_->CloseIn();
  // Closing input first is what lets the simulator end before Wait's limit.
  return child_->Wait(limit);
}

}  // namespace testsupport
