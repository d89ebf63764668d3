// Process start on Windows, against real children: the system's reg.exe and
// echo_args.exe, built beside this test.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testsupport/bytes.h"

namespace vrn {
namespace {

// The length -1 makes the count include the terminating NUL, which pop_back removes from the
// result.
std::string Narrow(const std::wstring& wide) {
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.pop_back();
  return out;
}

std::string SystemTool(const char* name) {
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  // The string is built from the count the call returns, so it stops before the directory's
  // terminating NUL.
  return Narrow(std::wstring(dir, n)) + "\\" + name;
}

// echo_args.exe in the directory of this test program.
std::string EchoArgs() {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::string path = Narrow(std::wstring(self, n));
  // The test program's path cut after its last backslash, with echo_args.exe appended.
  return path.substr(0, path.find_last_of('\\') + 1) + "echo_args.exe";
}

TEST(ProcessWin32Test, ArgumentsArriveIntact) {
  const std::vector<std::string> args = {
      "plain",
      "two words",
      "",
      "say \"hi\"",
      R"(C:\dir\file)",
      R"(C:\dir with space\)",
      R"(trailing\\)",
      R"(a\"b)",
      R"(a\\"b)",
      "\"",
      "tab\there",
      "-",
      "caf\xc3\xa9 \xe2\x82\xac",
      "&|<>^%PATH%",
  };
  // The leading "args" selects what echo_args.exe does. Only the arguments after it are expected
  // back, each NUL-ended.
  std::vector<std::string> call = {"args"};
  call.insert(call.end(), args.begin(), args.end());
  std::string want;
  for (const std::string& arg : args) want += arg + '\0';

  auto [out, err] = RunProgram(EchoArgs(), call, "");
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(out, want);
}

TEST(ProcessWin32Test, FeedsInputAndCollectsOutputByteForByte) {
  // More than the pipes hold in either direction, every byte value included.
  const std::string input = testsupport::BytePattern(3 * 65536 + 17) + "\r\n\n\r";

  // The input is longer than 3·65536 bytes, more than one 65536-byte write, and ends in mixed CR
  // and LF. Equality shows that no line-end translation happens either way.
  auto [out, err] = RunProgram(EchoArgs(), {"stdin"}, input);
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(out, input);
}

std::vector<std::string> SplitAtNul(const std::string& text) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\0', start);
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The search starts at index 1, so the system's "=C:=C:\" entries get the name "=C:".
std::string Name(const std::string& entry) { return entry.substr(0, entry.find('=', 1)); }

bool Contains(const std::vector<std::string>& entries, const std::string& entry) {
  for (const std::string& e : entries) {
    if (e == entry) return true;
  }
  return false;
}

TEST(ProcessWin32Test, ChildGetsTheEnvironmentWithoutTheProgramsOwnSettings) {
  // The three case variants of VRNCLI_ must all be withheld. The other entries, including a UTF-8
  // name and value, must arrive intact.
  const std::vector<std::pair<std::wstring, std::wstring>> vars = {
      {L"VRNCLI_PIN", L"1234"}, {L"vrncli_cert_magic", L"7"}, {L"Vrncli_Port", L"COM5"},
      {L"VRNCLIX", L"kept"},    {L"X_VRNCLI_PIN", L"kept"},   {L"zz_last", L"z"},
      {L"AA_FIRST", L"a"},      {L"Caf\u00e9", L"\u20ac 1"},
  };
  for (const auto& [name, value] : vars) SetEnvironmentVariableW(name.c_str(), value.c_str());
  auto [out, err] = RunProgram(EchoArgs(), {"env"}, "");
  for (const auto& [name, value] : vars) SetEnvironmentVariableW(name.c_str(), nullptr);

  ASSERT_FALSE(err) << err.text();
  std::vector<std::string> got = SplitAtNul(out);
  for (const char* kept : {"VRNCLIX=kept", "X_VRNCLI_PIN=kept", "zz_last=z", "AA_FIRST=a",
                           "Caf\xc3\xa9=\xe2\x82\xac 1"}) {
    // The non-ASCII entry is compared in UTF-8, so it checks the UTF-16 round trip through the
    // environment block.
    EXPECT_TRUE(Contains(got, kept)) << kept;
  }
  // The order is not checked: Wine adds and moves entries of its own.
  bool has_path = false;
  for (const std::string& entry : got) {
    std::string upper = Name(entry);
    // Names are upper-cased before the check, so a withheld name in any case counts as a failure.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(upper.starts_with("VRNCLI_")) << entry;
    has_path = has_path || upper == "PATH";
  }
  // PATH must still reach the child, so the filter has not emptied the environment.
  EXPECT_TRUE(has_path);
}

TEST(ProcessWin32Test, RegistryToolOutputKeepsItsLineEnds) {
  const std::string reg = SystemTool("reg.exe");
  const std::string key = R"(HKEY_CURRENT_USER\Software\VrnProcessTest)";
  // The value holds two blanks, so the quoted argument must keep them as one argument.
  auto [added, add_err] = RunProgram(reg, {"ADD", key, "/v", "Name", "/d", "a  b", "/f"}, "");
  ASSERT_FALSE(add_err) << add_err.text();

  auto [out, err] = RunProgram(reg, {"QUERY", key, "/v", "Name"}, "");
  (void)RunProgram(reg, {"DELETE", key, "/f"}, "");
  ASSERT_FALSE(err) << err.text();
  // The tool's CR LF line ends must come back unchanged.
  EXPECT_EQ(out, "\r\n" + key + "\r\n    Name    REG_SZ    a  b\r\n\r\n");
}

TEST(ProcessWin32Test, NonZeroExitStatus) {
  struct Case {
    std::string path;
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {SystemTool("reg.exe"),
       {"QUERY", R"(HKEY_CURRENT_USER\Software\VrnNoSuchKey)"},
       "exit status 1"},
      {EchoArgs(), {"exit", "7"}, "exit status 7"},
      {EchoArgs(), {"exit", "3221225477"}, "exit status 3221225477"},
  };
  for (const Case& c : cases) {
    auto [out, err] = RunProgram(c.path, c.args, "");
    EXPECT_EQ(err.text(), c.want) << c.path;
  }
}

TEST(ProcessWin32Test, MissingProgramIsNotAtItsPath) {
  // The system directory's own path, with each backslash doubled by hand.
  std::string system_missing = SystemTool("no-such-tool.exe");
  std::string quoted;
  // Each backslash doubled by hand, as literal quoting does.
  for (char c : system_missing) quoted += c == '\\' ? std::string(2, c) : std::string(1, c);
  struct Case {
    std::string path, want;
  } cases[] = {
      {R"(C:\no\such\dir\tool.exe)", R"(exec: "C:\\no\\such\\dir\\tool.exe": file does not exist)"},
      {system_missing, "exec: \"" + quoted + "\": file does not exist"},
      {"tool.exe", R"(exec: "tool.exe": file does not exist)"},
  };
  for (const Case& c : cases) {
    auto [out, err] = RunProgram(c.path, {}, "");
    EXPECT_EQ(err.text(), c.want) << c.path;
  }
}

}  // namespace
}  // namespace vrn
