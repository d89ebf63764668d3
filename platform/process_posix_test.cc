// The test binary doubles as the child: started with VRN_PROCESS_TEST_CHILD
// set, it acts out that role before any test runs and exits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/process.h"
#include "testsupport/bytes.h"
#include "testsupport/child.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir_test.h"

extern char** environ;

namespace vrn {
namespace {

// The name does not begin with VRNCLI_, so the environment filter lets it through and the started
// copy of this binary sees its role.
constexpr char kChildVar[] = "VRN_PROCESS_TEST_CHILD";

// Loops because write may take only part of the data. Any failed write ends the child with status
// 100, so the parent sees the failure as "exit status 100" rather than as short output.
void WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n <= 0) _exit(100);
    data.remove_prefix(static_cast<size_t>(n));
  }
}

// Copies standard input to standard output and standard error piece by piece,
// so a parent that does not drain both while feeding would deadlock.
void EchoToBoth() {
  // Input comes in pieces of at most 16384 bytes, and each piece goes to both outputs before the
  // next read. The child therefore blocks on a full output pipe while input is still unread.
  char buf[16384];
  for (;;) {
    ssize_t n = read(0, buf, sizeof buf);
    // End of input or a read error ends the echo, and the role then exits with status 0.
    if (n <= 0) break;
    WriteAll(1, {buf, static_cast<size_t>(n)});
    WriteAll(2, {buf, static_cast<size_t>(n)});
  }
}

void PrintEnvironment() {
  // Each entry is followed by one NUL byte. The output is a NUL-ended list that SplitAtNul takes
  // apart again.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    WriteAll(1, *entry);
    WriteAll(1, {"", 1});
  }
}

void PrintArgs() {
  // /proc/self/cmdline holds each argument followed by a NUL. Skipping past the first NUL drops
  // argv[0]: "prog\0-s\0\0" becomes "-s\0\0", and an empty argument survives as a lone NUL.
  std::string all = testsupport::ReadFile("/proc/self/cmdline");
  WriteAll(1, all.substr(all.find('\0') + 1));  // without the program name
}

// Every role ends the process, by _exit or by SIGKILL. A role the code does not know exits with
// status 0, so the function returns only false, when the variable is unset.
bool ActAsChildIfAsked() {
  const char* role = getenv(kChildVar);
  if (role == nullptr) return false;
  std::string r = role;
  if (r == "echo") EchoToBoth();
  if (r == "args") PrintArgs();
  if (r == "env") PrintEnvironment();
  // Exits without ever reading its input, so the parent's writes meet a closed pipe.
  if (r == "noread") WriteAll(1, "bye");
  if (r == "kill") raise(SIGKILL);
  // "exit:N" exits with status N, for example "exit:3" gives status 3.
  if (r.rfind("exit:", 0) == 0) _exit(atoi(r.c_str() + 5));
  _exit(0);
}

// Initialising a namespace-scope constant runs the child role during static initialisation, before
// main and any test.
[[maybe_unused]] const bool kIsChild = ActAsChildIfAsked();

class ProcessTest : public testsupport::TempDirTest {
 protected:
  // A deadlock fails the test instead of hanging it.
  void SetUp() override {
    // SIGALRM's default action ends the process, so a test stuck in RunProgram ends the run after
    // 60 seconds instead of hanging.
    alarm(60);
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
  }
  void TearDown() override {
    alarm(0);
    // Cancels the alarm and removes the role, so no later child inherits it.
    unsetenv(kChildVar);
  }

  Result<std::string> RunChild(const std::string& role, const std::vector<std::string>& args,
                               std::string_view input) {
    // Set in this process so the started copy of this binary inherits it through RunProgram's
    // environment.
    setenv(kChildVar, role.c_str(), 1);
    return RunProgram(testsupport::SelfPath(), args, input);
  }

  std::string TempDir() const { return scratch_.path(); }

  static void WriteFile(const std::string& path, const std::string& text, mode_t mode) {
    // The mode is applied after writing, so tests control the execute bit exactly: 0755 is
    // runnable and 0644 is not.
    testsupport::WriteFile(path, text);
    chmod(path.c_str(), mode);
  }
};

TEST_F(ProcessTest, MegabytesBothWaysDoNotDeadlock) {
  // 6 MiB goes in, and the child echoes it to both outputs. This is far more than a pipe buffers,
  // so RunProgram must feed and drain at the same time. EXPECT_TRUE keeps a mismatch from printing
  // both strings.
  std::string input = testsupport::BytePattern(6 << 20);
  auto [out, err] = RunChild("echo", {}, input);
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(out.size(), input.size());
  EXPECT_TRUE(out == input);
}

TEST_F(ProcessTest, EmptyInputIsEndOfInputAtOnce) {
  // The child must see end of input straight away, which needs the parent's write end closed even
  // when there is nothing to write.
  auto [out, err] = RunChild("echo", {}, "");
  EXPECT_FALSE(err);
  EXPECT_EQ(out, "");
}

TEST_F(ProcessTest, ChildThatReadsNoInputIsNoFailure) {
  // The child exits after writing "bye" without reading the 8 MiB. RunProgram must treat the
  // broken pipe as no failure and leave no SIGPIPE pending for this process.
  auto [out, err] = RunChild("noread", {}, testsupport::BytePattern(8 << 20));
  EXPECT_FALSE(err) << err.text();
  EXPECT_EQ(out, "bye");
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST_F(ProcessTest, ArgumentsReachTheChildUntouched) {
  // Empty text, blanks, quotes, backslashes, shell characters and UTF-8 must all arrive byte for
  // byte. This shows that no shell or word splitting lies in between.
  std::vector<std::string> args = {"-s", "", "two words", "$HOME", "*", "a\"b\\", "; echo x", "é"};
  auto [out, err] = RunChild("args", args, "");
  ASSERT_FALSE(err) << err.text();
  std::string want;
  for (const std::string& a : args) want += a + '\0';
  EXPECT_EQ(out, want);
}

std::vector<std::string> SplitAtNul(const std::string& text) {
  std::vector<std::string> parts;
  // Splits a NUL-ended list: "a\0\0b\0" gives {"a", "", "b"}.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\0', start);
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

TEST_F(ProcessTest, ChildGetsTheEnvironmentWithoutTheProgramsOwnSettings) {
  const std::vector<std::pair<std::string, std::string>> vars = {
      {"VRNCLI_PIN", "1234"},
      {"VRNCLI_CERT_MAGIC", "7"},
      {"VRNCLI_PORT", "/dev/ttyACM0"},
      {"VRNCLI_", ""},
      {"VRNCLIX", "kept"},
      {"X_VRNCLI_PIN", "kept"},
      {"vrncli_pin", "another"},
      {"EMPTY", ""},
  };
  for (const auto& [name, value] : vars) setenv(name.c_str(), value.c_str(), 1);
  // Set directly rather than through RunChild, so the expected list below is read after the role
  // is in place and includes it.
  setenv(kChildVar, "env", 1);
  // Every variable but those whose names begin with VRNCLI_, in order.
  std::vector<std::string> want;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The prefix test is case-sensitive here, so "vrncli_pin" and "VRNCLIX" stay. "VRNCLI_" with
    // an empty value goes.
    if (!std::string_view(*entry).starts_with("VRNCLI_")) want.push_back(*entry);
  }
  auto [out, err] = RunProgram(testsupport::SelfPath(), {}, "");
  // Unset before any assertion, so a failing ASSERT cannot leave the variables for later tests.
  for (const auto& [name, value] : vars) unsetenv(name.c_str());

  ASSERT_FALSE(err) << err.text();
  std::vector<std::string> got = SplitAtNul(out);
  EXPECT_EQ(got, want);
  // Checked by name as well, so the test cannot pass merely because both lists lack the entries
  // that must be kept.
  for (const char* entry : {"VRNCLIX=kept", "X_VRNCLI_PIN=kept", "vrncli_pin=another", "EMPTY="}) {
    EXPECT_NE(std::find(got.begin(), got.end(), entry), got.end()) << entry;
  }
}

TEST_F(ProcessTest, EndOfChildBecomesErrorText) {
  struct Case {
    std::string role, want;
  } cases[] = {
      {"exit:0", ""},
      {"exit:1", "exit status 1"},
      {"exit:3", "exit status 3"},
      {"exit:255", "exit status 255"},
      {"kill", "signal: killed"},
  };
  // Status 0 must give no error, and a non-zero status N must give "exit status N". Death by
  // SIGKILL must give "signal: killed", and the error counts as set exactly when its text is
  // non-empty.
  for (const Case& c : cases) {
    auto [out, err] = RunChild(c.role, {}, "input");
    EXPECT_EQ(err.text(), c.want) << c.role;
    EXPECT_EQ(bool(err), !c.want.empty()) << c.role;
  }
}

TEST_F(ProcessTest, ProgramNotAtItsPath) {
  // The path's blank, quote and backslash show the literal quoting in the message: the quote
  // becomes \" and the backslash becomes \\.
  auto [out, err] = RunProgram("/nonexistent dir/a\"b\\c", {"x"}, "input");
  EXPECT_EQ(err.text(), R"(exec: "/nonexistent dir/a\"b\\c": file does not exist)");
  EXPECT_EQ(out, "");
}

TEST_F(ProcessTest, BareNameIsNeverSearchedNorTakenFromCurrentDirectory) {
  std::string dir = TempDir();
  WriteFile(dir + "/tool", "#!/bin/sh\necho ran\n", 0755);
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  auto [out, err] = RunProgram("tool", {}, "");
  std::filesystem::current_path(old);
  EXPECT_EQ(err.text(), R"(exec: "tool": file does not exist)");
  EXPECT_EQ(RunProgram("sh", {"-c", "true"}, "").err.text(), R"(exec: "sh": file does not exist)");
}

TEST_F(ProcessTest, ProgramThatCannotBeExecutedGivesSystemMessage) {
  std::string path = TempDir() + "/not-executable";
  // Mode 0644 makes exec fail with EACCES, whose system text "Permission denied" ends the message.
  WriteFile(path, "#!/bin/sh\n", 0644);
  auto [out, err] = RunProgram(path, {}, "");
  EXPECT_EQ(err.text(), "exec: \"" + path + "\": Permission denied");
}

TEST_F(ProcessTest, LookPathTakesFirstAbsoluteEntryHoldingAnExecutable) {
  std::string dir = TempDir();
  for (const char* sub : {"/a", "/b", "/c"}) std::filesystem::create_directory(dir + sub);
  WriteFile(dir + "/a/tool", "#!/bin/sh\n", 0644);  // not executable: passed over
  WriteFile(dir + "/b/tool", "#!/bin/sh\necho from-b\n", 0755);
  WriteFile(dir + "/c/tool", "#!/bin/sh\necho from-c\n", 0755);
  WriteFile(dir + "/tool", "#!/bin/sh\necho from-cwd\n", 0755);
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);

  // The empty entries, "." and the relative "a" are skipped even though the current directory
  // holds an executable tool. dir/a/tool lacks the execute bit, so dir/b/ wins, and its trailing
  // slash does not double in the result.
  std::string found = LookPath("tool", "::.:a:" + dir + "/a:" + dir + "/b/:" + dir + "/c");
  auto [out, err] = RunProgram(found, {}, "");
  // A path of relative entries only finds nothing.
  std::string relative_only = LookPath("tool", ".:b");

  std::filesystem::current_path(old);
  EXPECT_EQ(found, dir + "/b/tool");
  EXPECT_EQ(out, "from-b\n");
  EXPECT_EQ(relative_only, "");
  // A name containing a slash is not looked up at all, although dir/b/tool exists.
  EXPECT_EQ(LookPath("b/tool", dir), "");
}

}  // namespace
}  // namespace vrn
