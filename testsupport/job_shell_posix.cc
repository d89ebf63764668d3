#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "testsupport/files.h"
#include "testsupport/job_shell.h"

namespace testsupport {
namespace {

// Bracketed paste off, so that the line editor writes no control sequences
// around what is typed; job changes reported as they happen, not at the next
// prompt; no history file.
constexpr char kStartupFile[] =
    "bind 'set enable-bracketed-paste off'\n"
    "PS1='[shell] '\n"
    "set -b\n"
    "unset HISTFILE\n";

// The parent process ID in /proc/PID/stat, after the command name in
// parentheses, which may hold anything; -1 when it cannot be read.
pid_t ParentOf(const std::string& pid) {
  std::ifstream file("/proc/" + pid + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos) return -1;
  std::istringstream rest(stat.substr(paren + 1));
  std::string state;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

}  // namespace

vrn::Result<std::unique_ptr<JobShell>> JobShell::Start(const std::vector<std::string>& env,
                                                       const std::string& home) {
  std::unique_ptr<JobShell> shell(new JobShell());
  auto [pty, err] = PtyPair::Open();
  if (err) return {nullptr, err};
  shell->pty_ = std::move(pty);
  const std::string startup = home + "/shellrc";
  WriteFile(startup, kStartupFile);
  ChildOptions opts;
  opts.path = "/bin/bash";
  opts.argv = {"bash", "--noprofile", "--rcfile", startup, "-i"};
  opts.env = env;
  opts.env->push_back("TERM=dumb");
  opts.env->push_back("HOME=" + home);
  opts.cwd = home;
  // Opened by a session leader, the terminal becomes its controlling one.
  opts.in = Stdio::File(shell->pty_.slave_path());
  opts.out = opts.err = Stdio::SameAs(0);
  opts.new_session = true;
  auto [child, start_err] = Child::Start(opts);
  if (start_err) return {nullptr, start_err};
  shell->shell_ = std::move(child);
  std::string shown = shell->ShownUntil(kPrompt);
  if (!shown.ends_with(kPrompt)) {
    return {nullptr, vrn::Error::New("bash showed no prompt: " + shown)};
  }
  return {std::move(shell), {}};
}

std::string JobShell::ShownUntil(std::string_view text, std::chrono::milliseconds wait) {
  return ReadUntil(pty_.master(), text, wait);
}

std::string JobShell::Run(const std::string& command_line) {
  if (!Type(command_line + "\r")) return "(terminal not writable)";
  std::string shown = ShownUntil(kPrompt);
  const std::string echoed = command_line + "\r\n";
  if (shown.starts_with(echoed)) shown.erase(0, echoed.size());
  if (shown.ends_with(kPrompt)) shown.resize(shown.size() - std::string_view(kPrompt).size());
  return shown;
}

pid_t JobShell::Job() const {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  pid_t job = -1;
  while (dirent* entry = readdir(proc)) {
    std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (ParentOf(name) == shell_->pid()) job = std::atoi(name.c_str());
  }
  closedir(proc);
  return job;
}

}  // namespace testsupport
