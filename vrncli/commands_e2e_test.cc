// The configuration, status and file commands of the built program against
// the gateway simulator: exact standard output, standard error and status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/bytes.h"
#include "testsupport/child.h"
#include "testsupport/pty_pair.h"
#include "vrncli/e2e_fixture.h"
#include "vrnpb/codec.h"
#include "vrnpb/render_testing.h"

namespace vrncli::e2e {
namespace {

using ConfigTest = GatewayE2ETest;
using StatusTest = GatewayE2ETest;
using FileTest = GatewayE2ETest;
using testsupport::BytePattern;
using testsupport::Bytes;

// The sample configuration of the rendering tests as a JSON line and as text.
const std::string kSampleJSONLine = vrnpb::testing::SampleConfigJSON();
const std::string kSampleText = vrnpb::testing::SampleConfigText();

TEST_F(ConfigTest, SetConfigThenGetConfigAsJSONAndText) {
  const std::string json = kSampleJSONLine.substr(0, kSampleJSONLine.find('\n'));
  Check({
      {{"set-config", json}, "", "", 0},
      {{"get-config", "--json", "ignored"}, kSampleJSONLine, "", 0},
      {{"gc"}, kSampleText, "", 0},
  });
  EXPECT_EQ(JSON(sim_->config()), kSampleJSONLine);
}

TEST_F(ConfigTest, GetConfigOfAnEmptyConfiguration) {
  Check({
      {{"get-config", "-j"}, "{}\n", "", 0},
      {{"get-config"}, "", "", 0},
  });
}

TEST_F(ConfigTest, SetConfigReadsTheFileOrTheOneArgumentBeforeSending) {
  const std::string file = Path("config.json");
  WriteFile(file, "{\"setup\":{\"mode\":\"file\"}}\n");
  const struct {
    std::vector<std::string> args;
    std::string err;   // empty: success
    std::string sent;  // the stored configuration as JSON, when sent
  } cases[] = {
      {{"set-config", "-f", file, "a", "b"}, "", "{\"setup\":{\"mode\":\"file\"}}\n"},
      {{"set-config", "-f", "config.json"}, "", "{\"setup\":{\"mode\":\"file\"}}\n"},
      {{"sc", "-f=", "{\"setup\":{\"mode\":\"arg\"}}"}, "", "{\"setup\":{\"mode\":\"arg\"}}\n"},
      {{"sc", "{\"setup\":{\"mode\":\"m\"}} and more"}, "", "{\"setup\":{\"mode\":\"m\"}}\n"},
      {{"sc", "{}"}, "", "{}\n"},
      {{"sc", "null"}, "", "{}\n"},
      {{"sc"}, "invalid usage", ""},
      {{"sc", "-f", ""}, "invalid usage", ""},
      {{"sc", "{}", "{}"}, "invalid usage", ""},
      {{"sc", ""}, "EOF", ""},
      {{"sc", "{"}, "unexpected EOF", ""},
      {{"sc", "{]"}, "invalid character ']' looking for beginning of object key string", ""},
      {{"sc", "[]"}, "json: cannot unmarshal array into value of type vrnpb.CONFIG", ""},
      {{"sc", "{\"wifi\":{\"strength\":-1}}"},
       "json: cannot unmarshal number -1 into field SERVICE.wifi.strength of type uint32",
       ""},
      {{"sc", "{\"wifi\":{\"nameservers\":\"10.0.0.1\"}}"},
       "json: cannot unmarshal string into field SERVICE.wifi.nameservers of type repeated string",
       ""},
      {{"sc", "-f", "nosuch.json", "{}"}, platform_.NoSuchFile("nosuch.json"), ""},
      {{"sc", "-f", dir_}, platform_.IsADirectory(dir_), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("args: " + Joined(c.args));
    sim_->set_config(vrnpb::CONFIG());
    std::size_t before = Requests();
    Ran ran = Run(c.args);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, c.err.empty() ? "" : c.err + "\n");
    EXPECT_EQ(ran.status, c.err.empty() ? 0 : 1);
    EXPECT_EQ(Requests(), before + (c.err.empty() ? 1 : 0));
    if (c.err.empty()) {
      EXPECT_EQ(JSON(sim_->config()), c.sent);
    }
  }
}

// Whether this build runs under the address sanitizer, whose shadow memory
// takes far more address space than a limit that leaves the program room.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The FIFO at path opened for writing, blocking, once a reader has opened it;
// -1 when done is set first.
int OpenFifoForWriting(const std::string& path, const std::atomic<bool>& done) {
  int fd = -1;
  while (fd < 0 && !done) {
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (fd >= 0) fcntl(fd, F_SETFL, 0);
  return fd;
}

// Input that asks for more memory than there is ends the command with a
// message, under an address-space limit set by a shell around the program.
TEST_F(ConfigTest, MemoryExhaustionEndsTheCommandWithAMessage) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs more address space";
  if (!program_.launcher.empty()) GTEST_SKIP() << "the program runs under a launcher";
  const testsupport::Program limited{
      {"/bin/sh", "-c", "ulimit -v 262144 && exec \"$0\" \"$@\""}, program_.path, {}};
  const std::string fifo = Path("endless.json");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A string that never ends, until the program stops reading.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    int fd = OpenFifoForWriting(fifo, done);
    if (fd < 0) return;
    std::string text = "{\"setup\":{\"mode\":\"" + std::string(1 << 16, 'x');
    while (write(fd, text.data(), text.size()) > 0) text.assign(1 << 16, 'x');
    close(fd);
  });
  // The pipe breaks when the program ends: an error for the writer, no signal.
  auto old_handler = signal(SIGPIPE, SIG_IGN);
  testsupport::Check(
      {
          {{"validate-cert", "--cert", "/dev/zero"}, "", "out of memory\n", 1},
          {{"set-config", "-f", "endless.json"}, "", "out of memory\n", 1},
      },
      [&](const std::vector<std::string>& args) {
        return testsupport::Run(limited, args, {env_, dir_, Stdout::kCaptured, ""});
      });
  done = true;
  writer.join();
  signal(SIGPIPE, old_handler);
  EXPECT_EQ(Requests(), 0u);
}

TEST_F(ConfigTest, ConfigurationThatCannotBeSentOrIsRefused) {
  gatewaysim::Fault refuse;
  refuse.method = vrnpb::USBFRAME::CONFIG_SET;
  refuse.code = vrnpb::USBFRAME::ERROR_BAD_REQUEST;
  sim_->AddFault(refuse);
  Check({
      {{"sc", "{\"setup\":{}}"}, "", "ERROR_BAD_REQUEST\n", 1},
      {{"sc", "{\"factory\":{\"serialNumber\":\"x\"}}"},
       "",
       "proto: required field \"Config.Factory.MagicKey\" not set\n",
       1},
  });
  EXPECT_EQ(Requests(), 1u);  // the second was refused before anything was sent
}

TEST_F(StatusTest, StatusAndLinkCodeAsJSONAndText) {
  const std::string status_json =
      "{\"version\":\"2.4.1\",\"time\":\"2026-01-01T00:00:00Z\",\"ip\":\"192.168.7.2\","
      "\"isNetworkConnected\":true,\"linkCode\":\"LC-123456\",\"linkCodeExpiration\":15,"
      "\"serialNumber\":\"VRN-SIM-0001\",\"osName\":\"Linux\",\"osVersion\":\"5.15\"}\n";
  const std::string status_text =
      "version: \"2.4.1\"\n"
      "time: \"2026-01-01T00:00:00Z\"\n"
      "ip: \"192.168.7.2\"\n"
      "isNetworkConnected: true\n"
      "linkCode: \"LC-123456\"\n"
      "linkCodeExpiration: 15\n"
      "serialNumber: \"VRN-SIM-0001\"\n"
      "osName: \"Linux\"\n"
      "osVersion: \"5.15\"\n";
  Check({
      {{"get-status", "--json"}, status_json, "", 0},
      {{"gs", "extra"}, status_text, "", 0},
      {{"get-link-code"},
       "link code: LC-123456\nexpiration (minutes): 15\nserial number: VRN-SIM-0001\n",
       "",
       0},
      {{"glc", "-j", "extra"},
       "{\"linkCode\":\"LC-123456\",\"expiration\":15,\"serialNumber\":\"VRN-SIM-0001\"}\n",
       "",
       0},
  });
}

TEST_F(StatusTest, LinkCodeRecordOfAbsentAndSpecialFields) {
  sim_->set_status(vrnpb::STATUS());
  Check({
      {{"glc"}, "link code: \nexpiration (minutes): 0\nserial number: \n", "", 0},
      {{"glc", "--json"}, "{\"linkCode\":\"\",\"expiration\":0,\"serialNumber\":\"\"}\n", "", 0},
      {{"gs", "--json"}, "{}\n", "", 0},
      {{"gs"}, "", "", 0},
  });
  vrnpb::STATUS status;
  status.set_linkcode("<a&b> \"q\"");
  status.set_serialnumber("SN\\1");
  sim_->set_status(status);
  Check({
      {{"glc"}, "link code: <a&b> \"q\"\nexpiration (minutes): 0\nserial number: SN\\1\n", "", 0},
      {{"glc", "-j"},
       "{\"linkCode\":\"\\u003ca\\u0026b\\u003e \\\"q\\\"\",\"expiration\":0,"
       "\"serialNumber\":\"SN\\\\1\"}\n",
       "",
       0},
  });
}

// On a terminal the text reads as the characters it holds. Under Wine the
// terminal is a Windows console's, whose drawing ShownText reads back; the
// characters are all in the BMP, as Wine's console shows others as U+FFFD.
TEST_F(StatusTest, TextOnATerminalReadsAsItself) {
  vrnpb::STATUS status = gatewaysim::DefaultStatus();
  status.set_linkcode("é€-Жω");
  status.set_serialnumber("SNü");
  sim_->set_status(status);
  Ran code = Run({"get-link-code"}, Stdout::kTerminal);
  EXPECT_EQ(testsupport::ShownText(code.out),
            "link code: é€-Жω\nexpiration (minutes): 15\nserial number: SNü\n")
      << code.out;
  EXPECT_EQ(code.status, 0);

  Ran missing = Run({"post-file", "données.bin", "r"}, Stdout::kTerminal);
  EXPECT_EQ(testsupport::ShownText(missing.out), platform_.NoSuchFile("données.bin") + "\n")
      << missing.out;
  EXPECT_EQ(missing.status, 1);
}

// Fields unknown to the schema travel from the gateway as they were sent and
// show in the text form only: a varint sent in two bytes (85 00), a group
// whose inner key is padded, and texts with characters that are not printable.
TEST_F(StatusTest, UnknownDataShowsAsItArrived) {
  vrnpb::STATUS status;
  ASSERT_FALSE(vrnpb::Unmarshal(Bytes("0A 03 32 2E 31 F8 01 85 00 F3 01 88 80 00 01 F4 01 "
                                      "82 02 10 CD B8 E2 81 A5 EF BF B0 C2 AD E2 80 A8 EF BB BF"),
                                &status));
  sim_->set_status(status);
  vrnpb::CONFIG config;
  ASSERT_FALSE(vrnpb::Unmarshal(Bytes("22 07 88 01 46 F8 01 85 00"), &config));
  sim_->set_config(config);
  Check({
      {{"get-status"},
       "version: \"2.1\"\n"
       "/* 31 unknown bytes */\n"
       "31: 5\n"
       "30 {\n"
       "  1: 1\n"
       "}\n"
       "32: \"\\u0378\\u2065\\ufff0\\u00ad\\u2028\\ufeff\"\n",
       "",
       0},
      {{"get-status", "-j"}, "{\"version\":\"2.1\"}\n", "", 0},
      {{"get-config"},
       "wifi: <\n"
       "  strength: 70\n"
       "  /* 4 unknown bytes */\n"
       "  31: 5\n"
       ">\n",
       "",
       0},
  });
}

TEST_F(StatusTest, RefusedRequestsPrintNothing) {
  const struct {
    std::vector<std::string> args;
    int method;
    std::string err;
  } cases[] = {
      {{"get-status", "-j"}, vrnpb::USBFRAME::STATUS_GET, "server says: ERROR_BAD_REQUEST\n"},
      {{"get-link-code"}, vrnpb::USBFRAME::STATUS_GET, "server says: ERROR_BAD_REQUEST\n"},
      {{"get-config", "-j"}, vrnpb::USBFRAME::CONFIG_GET, "server says: ERROR_BAD_REQUEST\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("args: " + Joined(c.args));
    gatewaysim::Fault fault;
    fault.method = c.method;
    fault.code = vrnpb::USBFRAME::ERROR_BAD_REQUEST;
    sim_->AddFault(fault);
    Check({{c.args, "", c.err, 1}});
  }
}

// The settings of the terminal at path; empty when it cannot be opened.
std::string PortSettings(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string settings = testsupport::TerminalSettings(fd);
  close(fd);
  return settings;
}

// Whether the terminal at path is set for exclusive use (TIOCEXCL): opens by
// anyone but root fail then. Root opens it all the same, to ask.
bool PortIsExclusive(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return true;
  int exclusive = 1;
  if (ioctl(fd, TIOCGEXCL, &exclusive) != 0) exclusive = 1;
  close(fd);
  return exclusive != 0;
}

// Makes the terminal at path a cooked one at another speed, unlike anything
// the program sets, and gives its settings; empty on failure.
std::string CookPort(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return "";
  termios tio{};
  bool done = tcgetattr(fd, &tio) == 0;
  tio.c_lflag |= ECHO | ICANON | ISIG;
  tio.c_oflag |= OPOST;
  cfsetspeed(&tio, B9600);
  done = done && tcsetattr(fd, TCSANOW, &tio) == 0;
  close(fd);
  return done ? PortSettings(path) : "";
}

// The program leaves the port's terminal as it found it, after a success and
// after a refusal: a cooked terminal at another speed stays so.
TEST_F(StatusTest, ThePortsTerminalSettingsSurviveARun) {
  if (platform_.windows) GTEST_SKIP() << "the port's terminal settings are a POSIX matter";
  const std::string port = sim_->slave_path();
  const std::string before = CookPort(port);
  ASSERT_NE(before, "");

  gatewaysim::Fault refused;
  refused.method = vrnpb::USBFRAME::STATUS_GET;
  refused.code = vrnpb::USBFRAME::ERROR_BAD_REQUEST;
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refused" : "answered");
    if (refuse) sim_->AddFault(refused);
    EXPECT_EQ(Run({"get-link-code"}).status, refuse ? 1 : 0);
    EXPECT_EQ(PortSettings(port), before);
  }
}

TEST_F(StatusTest, OnlyGetConfigAsJSONReportsAFailedWriteToStandardOutput) {
  if (platform_.windows) GTEST_SKIP() << "a closed or broken standard output is a POSIX matter";
  vrnpb::CONFIG config;
  config.mutable_setup()->set_mode("auto");
  sim_->set_config(config);
  const struct {
    std::vector<std::string> args;
    Stdout kind;
    std::string err;
    int status;
  } cases[] = {
      {{"get-config", "--json"}, Stdout::kBroken, "write: Broken pipe\n", 1},
      {{"get-config", "--json"}, Stdout::kClosed, "write: Bad file descriptor\n", 1},
      {{"get-config"}, Stdout::kBroken, "", 0},
      {{"get-status"}, Stdout::kBroken, "", 0},
      {{"get-status", "-j"}, Stdout::kBroken, "", 0},
      {{"get-status", "-j"}, Stdout::kClosed, "", 0},
      {{"get-link-code"}, Stdout::kBroken, "", 0},
      {{"get-link-code", "-j"}, Stdout::kClosed, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("args: " + Joined(c.args) + " stdout kind " +
                 std::to_string(static_cast<int>(c.kind)));
    Ran ran = Run(c.args, c.kind);
    EXPECT_EQ(ran.err, c.err);
    EXPECT_EQ(ran.status, c.status);
  }
}

TEST_F(FileTest, UploadAndDownloadRoundTripByteForByte) {
  for (std::size_t size : {0u, 1u, 2048u, 5000u}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string data = BytePattern(size);
    const std::string n = std::to_string(size);
    WriteFile(Path("up.bin"), data);
    Check({
        {{"post-file", "up.bin", "dir\\remote.bin"}, "sent up.bin (" + n + " bytes)\n", "", 0},
    });
    EXPECT_EQ(sim_->file("dir\\remote.bin"), data);
    Check({
        {{"gf", "dir\\remote.bin", "./down.bin"}, "received ./down.bin (" + n + " bytes)\n", "", 0},
    });
    EXPECT_EQ(ReadFile(Path("down.bin")), data);
  }
}

TEST_F(FileTest, FileCommandFailures) {
  WriteFile(Path("down.bin"), "old content");
  WriteFile(Path("app.bin"), "app");
  sim_->put_file("remote", "r");
  gatewaysim::Fault refuse;
  refuse.method = vrnpb::USBFRAME::FTP_POST;
  refuse.code = vrnpb::USBFRAME::ERROR_BAD_REQUEST;
  std::size_t before = Requests();
  Check({
      {{"get-file", "remote"}, "", "invalid usage\n", 1},
      {{"gf", "remote", "a", "b"}, "", "invalid usage\n", 1},
      {{"post-file", "app.bin"}, "", "invalid usage\n", 1},
      {{"pf", "app.bin", "r", "x"}, "", "invalid usage\n", 1},
      {{"update-app", "app.bin"}, "", "invalid usage\n", 1},
      {{"ua", "app.bin", "app.bin", "x"}, "", "invalid usage\n", 1},
      {{"post-file", "nosuch.bin", "r"}, "", platform_.NoSuchFile("nosuch.bin") + "\n", 1},
  });
  EXPECT_EQ(Requests(), before);

  Check({{{"get-file", "missing", "down.bin"}, "", "ERROR_FILE_NOT_FOUND\n", 1}});
  EXPECT_EQ(ReadFile(Path("down.bin")), "");  // created empty before the request
  sim_->AddFault(refuse);
  Check({{{"pf", "app.bin", "r"}, "", "server says: ERROR_BAD_REQUEST\n", 1}});
}

// A FIFO has no size of its own to report: the transfer ends all the same,
// with the size the file system gives, not waiting for a peer that is gone.
TEST_F(FileTest, TransfersThroughAFifoEnd) {
  if (platform_.windows) GTEST_SKIP() << "FIFOs are a POSIX matter";
  const std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  sim_->put_file("remote", "hello");
  std::atomic<bool> done{false};

  // Feeds "abc" once the program opens the FIFO for reading.
  std::thread writer([&] {
    int fd = OpenFifoForWriting(fifo, done);
    if (fd >= 0) {
      EXPECT_EQ(write(fd, "abc", 3), 3);
      close(fd);
    }
  });
  Check({{{"post-file", "fifo", "up"}, "sent fifo (0 bytes)\n", "", 0}});
  done = true;
  writer.join();
  EXPECT_EQ(sim_->file("up"), "abc");

  std::string received;
  std::thread reader([&] { received = ReadFile(fifo); });
  Check({{{"get-file", "remote", "fifo"}, "received fifo (0 bytes)\n", "", 0}});
  // Lets the reader go should the program not have opened the FIFO.
  int release = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (release >= 0) close(release);
  reader.join();
  EXPECT_EQ(received, "hello");
}

// An interrupt while the program waits for a block's reply: the port's
// terminal gets back the settings it had and is no longer for exclusive use,
// and the program ends by that signal, as it would have without the port
// open.
TEST_F(FileTest, AnInterruptMidDownloadGivesThePortBackAndEndsTheProgram) {
  if (platform_.windows) GTEST_SKIP() << "POSIX signals and terminal settings";
  ASSERT_NO_FATAL_FAILURE(NoCoreDumps());
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    StartSim(SimOptions());
    sim_->put_file("remote", BytePattern(3 * 2048));
    gatewaysim::Fault silence;
    silence.action = gatewaysim::Fault::kSilence;
    silence.method = vrnpb::USBFRAME::FTP_GET;
    silence.from_block = 1;
    silence.times = gatewaysim::Fault::kEvery;
    sim_->AddFault(silence);
    const std::string port = sim_->slave_path();
    const std::string before = CookPort(port);
    ASSERT_NE(before, "");

    testsupport::ChildOptions opts;
    opts.path = program_.path;
    opts.argv = {program_.path, "get-file", "remote", "down.bin"};
    opts.env = env_;
    opts.cwd = dir_;
    opts.in = testsupport::Stdio::File("/dev/null");
    opts.out = opts.err = testsupport::Stdio::Of(testsupport::Stdio::kPipe);
    opts.new_session = true;
    auto [child, err] = testsupport::Child::Start(opts);
    ASSERT_FALSE(err) << err.text();
    // The second block's request is unanswered: the program waits for it.
    ASSERT_TRUE(sim_->WaitForRequests(2, std::chrono::seconds(10)));
    EXPECT_NE(PortSettings(port), before);
    EXPECT_TRUE(PortIsExclusive(port));
    child->Kill(sig);
    std::string out, errors;
    child->Drain(&out, &errors, std::chrono::seconds(10));
    std::optional<int> status = child->Wait(std::chrono::seconds(10));

    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << *status;
    EXPECT_EQ(out, "");
    EXPECT_EQ(errors, "");
    EXPECT_EQ(PortSettings(port), before);
    EXPECT_FALSE(PortIsExclusive(port));
    EXPECT_EQ(Requests(), 2u);
  }
}

// What the gateway was asked since request number from: "post NAME" for each
// upload (its first block) and "update NAME".
std::vector<std::string> Operations(const gatewaysim::Simulator& sim, std::size_t from) {
  std::vector<std::string> ops;
  std::vector<gatewaysim::Request> requests = sim.requests();
  for (std::size_t i = from; i < requests.size(); ++i) {
    const vrnpb::USBFRAME& f = requests[i].frame;
    if (f.requestmethod() == vrnpb::USBFRAME::FTP_POST && f.ftp().seqnum() == 0) {
      ops.push_back("post " + f.ftp().filename());
    } else if (f.requestmethod() == vrnpb::USBFRAME::FTP_UPDATE) {
      ops.push_back("update " + f.ftp().filename());
    }
  }
  return ops;
}

// Paths as a Windows user types them: on POSIX a backslash is part of a file
// name, so these files exist in the scratch directory under those names.
TEST_F(FileTest, UpdateAppUploadsUnderBaseNamesThenAsksForTheUpdate) {
  if (platform_.windows) GTEST_SKIP() << "backslashes are plain file-name characters only on POSIX";
  std::filesystem::create_directories(Path("out/sig"));
  WriteFile(Path("C:\\build\\fw.bin"), "firmware");
  WriteFile(Path("D:fw.sig"), "signature");
  WriteFile(Path("out/app.bin"), "app");
  WriteFile(Path("out/sig/app.bin"), "app signature");
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> operations;
    std::string stored;  // the file of the last upload, as the gateway holds it
  } cases[] = {
      {{"update-app", "C:\\build\\fw.bin", "D:fw.sig"},
       {"post fw.bin", "post fw.sig", "update fw.bin"},
       "fw.sig"},
      {{"ua", Path("out/app.bin"), "D:fw.sig"},
       {"post app.bin", "post fw.sig", "update app.bin"},
       "fw.sig"},
      // The same base name twice: the signature replaces the application.
      {{"ua", "out/app.bin", "out/sig/app.bin"},
       {"post app.bin", "post app.bin", "update app.bin"},
       "app.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("args: " + Joined(c.args));
    std::size_t before = Requests();
    Check({{c.args, "", "", 0}});
    EXPECT_EQ(Operations(*sim_, before), c.operations);
    EXPECT_EQ(sim_->file(c.stored), ReadFile(Path(c.args[2])));
  }
}

TEST_F(FileTest, UpdateAppStopsAtTheFirstFailure) {
  WriteFile(Path("app.bin"), "app");
  WriteFile(Path("app.sig"), "sig");
  gatewaysim::Fault refuse;
  refuse.method = vrnpb::USBFRAME::FTP_UPDATE;
  refuse.code = vrnpb::USBFRAME::ERROR_BAD_SIGNATURE;
  sim_->AddFault(refuse);
  const struct {
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> operations;
  } cases[] = {
      {{"ua", "nosuch.bin", "app.sig"}, platform_.NoSuchFile("nosuch.bin"), {}},
      {{"ua", "app.bin", "nosuch.sig"}, platform_.NoSuchFile("nosuch.sig"), {"post app.bin"}},
      {{"ua", "app.bin", "."}, platform_.IsADirectory("."), {"post app.bin"}},
      {{"ua", "app.bin", "app.sig"},
       "ERROR_BAD_SIGNATURE",
       {"post app.bin", "post app.sig", "update app.bin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("args: " + Joined(c.args));
    std::size_t before = Requests();
    Check({{c.args, "", c.err + "\n", 1}});
    EXPECT_EQ(Operations(*sim_, before), c.operations);
  }
}

}  // namespace
}  // namespace vrncli::e2e
