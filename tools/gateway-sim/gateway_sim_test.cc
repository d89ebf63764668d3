/*
 * Drives the simulator from the client side through TestPort on the pseudo-terminal slave,
 * checking both exact wire bytes and decoded replies. Each test starts its own simulator, so
 * faults, files and recorded requests never carry over between tests. Covers status and
 * configuration answers, commands, uploads and downloads in memory and in a directory, the
 * per-exchange timing callback with its text line format, undecodable requests, and each kind of
 * fault. Some tests call reset() to join the serving thread before checking what it left behind.
 */
#include "tools/gateway-sim/gateway_sim.h"

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "testsupport/bytes.h"
#include "testsupport/temp_dir_test.h"
#include "tools/gateway-sim/test_port.h"
#include "tools/gateway-sim/timing_log.h"

namespace gatewaysim {
namespace {

using namespace std::chrono_literals;
using testsupport::BytePattern;
using vrnpb::USBFRAME;

// Uses EXPECT because ASSERT cannot be used in a function returning a value; on failure, the test
// continues with a null pointer.
std::unique_ptr<Simulator> StartSim(const Options& opts = {}) {
  auto [sim, err] = Simulator::Start(opts);
  EXPECT_FALSE(err) << err.text();
  return std::move(sim);
}

USBFRAME RequestOf(USBFRAME::RequestMethod method) {
  USBFRAME req;
  req.set_requestmethod(method);
  return req;
}

USBFRAME FtpRequest(USBFRAME::RequestMethod method, const std::string& name, std::uint32_t seq) {
  USBFRAME req = RequestOf(method);
  req.mutable_ftp()->set_filename(name);
  req.mutable_ftp()->set_seqnum(seq);
  return req;
}

// An upload block as the client sends it: a 2048-byte payload of which the
// first `data.size()` bytes count.
USBFRAME UploadBlock(const std::string& name, std::uint32_t seq, const std::string& data,
                     bool eof) {
  USBFRAME req = FtpRequest(USBFRAME::FTP_POST, name, seq);
  req.mutable_ftp()->set_length(static_cast<std::uint32_t>(data.size()));
  req.mutable_ftp()->set_eof(eof);
  std::string payload = data;
  // Padding makes every block the same size on the wire, whatever data holds.
  payload.resize(2048, '\0');
  req.mutable_ftp()->set_payload(payload);
  return req;
}

TEST(GatewaySimTest, AnswersStatusGetWrittenAsRawBytes) {
  Options opts;
  // Clearing the default status leaves only the two fields set here in the reply, which keeps the
  // expected bytes short.
  opts.status.Clear();
  opts.status.set_linkcodeexpiration(126);  // 0x7E: the reply needs stuffing
  opts.status.set_serialnumber("SN1");
  auto sim = StartSim(opts);
  TestPort port(sim->slave_path());

  // Written as raw bytes with the end flag, bypassing TestPort's framing, so the test controls
  // exactly what the simulator reads.
  port.Write(std::string("\x08\x01\x7E", 3));

  EXPECT_EQ(port.ReadWire(),
            std::string("\x08\x01\x10\x01\x1A\x07\x70\x7D\x5E\x7A\x03SN1\x7E", 15));
  auto requests = sim->requests();
  ASSERT_EQ(requests.size(), 1u);
  // The recorded body excludes the end flag.
  EXPECT_EQ(requests[0].body, std::string("\x08\x01", 2));
  EXPECT_TRUE(requests[0].decoded);
  EXPECT_EQ(requests[0].frame.requestmethod(), USBFRAME::STATUS_GET);
}

TEST(GatewaySimTest, StoresConfigurationAndRecordsCommands) {
  auto sim = StartSim();
  TestPort port(sim->slave_path());
  USBFRAME set = RequestOf(USBFRAME::CONFIG_SET);
  set.mutable_config()->mutable_setup()->set_mode("bridge");
  USBFRAME reboot = RequestOf(USBFRAME::CMD);
  reboot.mutable_cmd()->set_operation(vrnpb::CMD::REBOOT);
  USBFRAME shell = RequestOf(USBFRAME::CMD);
  shell.mutable_cmd()->set_shellcmd("uname -a");

  EXPECT_EQ(port.Exchange(set).responsecode(), USBFRAME::OK);
  USBFRAME got = port.Exchange(RequestOf(USBFRAME::CONFIG_GET));
  EXPECT_EQ(got.responsecode(), USBFRAME::OK);
  // Compared in serialized form, so the stored config must match the SET request byte for byte.
  EXPECT_EQ(got.config().SerializeAsString(), set.config().SerializeAsString());
  EXPECT_EQ(port.Exchange(reboot).responsecode(), USBFRAME::OK);
  // With Options.shell_response unset, the reply echoes the command line.
  EXPECT_EQ(port.Exchange(shell).cmd().shellresp(), "uname -a");
  // Only the REBOOT command counts; the shell command leaves both counters alone.
  EXPECT_EQ(sim->reboots(), 1);
  EXPECT_EQ(sim->restarts(), 0);
}

TEST(GatewaySimTest, UploadThenDownloadRoundTrip) {
  auto sim = StartSim();
  TestPort port(sim->slave_path());
  const std::string data = BytePattern(2048 + 5);

  // 2053 bytes go out as block 0 with 2048 bytes, block 1 with 5 bytes, and block 2 with 0 bytes
  // (min(2048, 0)) carrying eof.
  for (auto [seq, from, eof] : {std::tuple{0u, 0u, false}, {1u, 2048u, false}, {2u, 2053u, true}}) {
    std::string part = data.substr(from, std::min<std::size_t>(2048, data.size() - from));
    USBFRAME reply = port.Exchange(UploadBlock("dir/app.bin", seq, part, eof));
    EXPECT_EQ(reply.responsecode(), USBFRAME::OK);
    EXPECT_EQ(reply.ftp().filename(), "dir/app.bin");
    EXPECT_EQ(reply.ftp().seqnum(), seq);
  }
  EXPECT_EQ(sim->file("dir/app.bin"), data);

  // The download has only two blocks, 2048 and 5 bytes, with eof on the second; the payload
  // carries the stored bytes, not the padding.
  USBFRAME first = port.Exchange(FtpRequest(USBFRAME::FTP_GET, "dir/app.bin", 0));
  USBFRAME last = port.Exchange(FtpRequest(USBFRAME::FTP_GET, "dir/app.bin", 1));
  EXPECT_EQ(first.responsecode(), USBFRAME::OK);
  EXPECT_EQ(first.ftp().seqnum(), 0u);
  EXPECT_FALSE(first.ftp().eof());
  EXPECT_EQ(last.ftp().seqnum(), 1u);
  EXPECT_TRUE(last.ftp().eof());
  EXPECT_EQ(first.ftp().payload() + last.ftp().payload(), data);

  USBFRAME update = RequestOf(USBFRAME::FTP_UPDATE);
  update.mutable_ftp()->set_filename("dir/app.bin");
  EXPECT_EQ(port.Exchange(update).responsecode(), USBFRAME::OK);
  EXPECT_EQ(sim->updates(), std::vector<std::string>{"dir/app.bin"});
}

TEST(GatewaySimTest, EmptyAndMissingFiles) {
  auto sim = StartSim();
  TestPort port(sim->slave_path());
  // A single empty block with eof is enough to create an empty file.
  EXPECT_EQ(port.Exchange(UploadBlock("empty", 0, "", true)).responsecode(), USBFRAME::OK);

  USBFRAME empty = port.Exchange(FtpRequest(USBFRAME::FTP_GET, "empty", 0));
  EXPECT_EQ(empty.responsecode(), USBFRAME::OK);
  EXPECT_TRUE(empty.ftp().eof());
  // The payload field is present even though it is empty.
  EXPECT_TRUE(empty.ftp().has_payload());
  EXPECT_EQ(empty.ftp().payload(), "");

  USBFRAME missing = port.Exchange(FtpRequest(USBFRAME::FTP_GET, "missing", 0));
  EXPECT_EQ(missing.responsecode(), USBFRAME::ERROR_FILE_NOT_FOUND);
  // A refused download carries no ftp field at all.
  EXPECT_FALSE(missing.has_ftp());
  USBFRAME update = RequestOf(USBFRAME::FTP_UPDATE);
  update.mutable_ftp()->set_filename("missing");
  EXPECT_EQ(port.Exchange(update).responsecode(), USBFRAME::ERROR_FILE_NOT_FOUND);
  // A refused FTP_UPDATE is not recorded in updates.
  EXPECT_TRUE(sim->updates().empty());
}

// The file store in a directory of the test's own.
class DirectoryStoreTest : public testsupport::TempDirTest {
 protected:
  // Each test gets its own scratch directory, so files from another test never show up.
  std::unique_ptr<Simulator> StartSimOnDirectory() {
    Options opts;
    opts.files_dir = scratch_.path();
    return StartSim(opts);
  }
};

TEST_F(DirectoryStoreTest, KeepsNamesInsideIt) {
  auto sim = StartSimOnDirectory();
  TestPort port(sim->slave_path());

  EXPECT_EQ(port.Exchange(UploadBlock("../a b", 0, "x", true)).responsecode(), USBFRAME::OK);

  // Following FileNameOnDisk: the leading '.' becomes %2E, the second '.' stays, '/' becomes %2F
  // and the space becomes %20.
  std::string on_disk = scratch_.Path("%2E.%2Fa%20b");
  struct stat st;
  EXPECT_EQ(stat(on_disk.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 1);
  // file() takes the name as the client sent it, not the escaped one.
  EXPECT_EQ(sim->file("../a b"), "x");
  EXPECT_EQ(FileNameOnDisk(""), "%");
  // Only the leading dot is escaped.
  EXPECT_EQ(FileNameOnDisk(".."), "%2E.");
}

// Skips the . and .. entries; a directory that cannot be opened gives the empty set.
std::set<std::string> DirEntries(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(d);
  return names;
}

// Uploads and downloads go block by block through the directory: a file
// joins it, replacing the old one, only with its last block, and an
// unfinished upload leaves nothing behind.
TEST_F(DirectoryStoreTest, StreamsBlocks) {
  auto sim = StartSimOnDirectory();
  sim->put_file("f", "old");
  TestPort port(sim->slave_path());
  // 4097 bytes: two full blocks and a 1-byte third block, after which an empty block carries eof.
  const std::string data = BytePattern(2 * 2048 + 1);

  EXPECT_EQ(port.Exchange(UploadBlock("f", 0, data.substr(0, 2048), false)).responsecode(),
            USBFRAME::OK);
  EXPECT_EQ(sim->file("f"), "old");
  EXPECT_EQ(port.Exchange(UploadBlock("f", 1, data.substr(2048, 2048), false)).responsecode(),
            USBFRAME::OK);
  EXPECT_EQ(port.Exchange(UploadBlock("f", 2, data.substr(4096), false)).responsecode(),
            USBFRAME::OK);
  EXPECT_EQ(port.Exchange(UploadBlock("f", 3, "", true)).responsecode(), USBFRAME::OK);
  EXPECT_EQ(sim->file("f"), data);

  std::string downloaded;
  for (std::uint32_t seq = 0; seq < 3; ++seq) {
    USBFRAME reply = port.Exchange(FtpRequest(USBFRAME::FTP_GET, "f", seq));
    EXPECT_EQ(reply.responsecode(), USBFRAME::OK);
    // The stored 4097 bytes come back as 2048, 2048 and 1 bytes, with eof only on block 2.
    EXPECT_EQ(reply.ftp().eof(), seq == 2);
    downloaded += reply.ftp().payload();
  }
  EXPECT_EQ(downloaded, data);
  // A block number past the end of the file is refused.
  EXPECT_EQ(port.Exchange(FtpRequest(USBFRAME::FTP_GET, "f", 3)).responsecode(),
            USBFRAME::ERROR_BAD_REQUEST);

  EXPECT_EQ(port.Exchange(UploadBlock("g", 0, "x", false)).responsecode(), USBFRAME::OK);
  // Destroying the simulator abandons the unfinished upload of g, which must leave no file behind.
  sim.reset();
  EXPECT_EQ(DirEntries(scratch_.path()), std::set<std::string>{"f"});
}

TEST(GatewaySimTest, ReportsTheTimingOfEachExchange) {
  std::mutex mu;
  std::vector<ExchangeTiming> seen;
  Options opts;
  // The callback runs on the serving thread, hence the mutex around seen.
  opts.on_exchange = [&](const ExchangeTiming& t) {
    std::lock_guard lock(mu);
    seen.push_back(t);
  };
  auto sim = StartSim(opts);
  // Three full blocks, so block 2 exists for the FTP_GET below.
  sim->put_file("f", BytePattern(3 * 2048));
  TestPort port(sim->slave_path());
  const auto before = std::chrono::steady_clock::now();

  port.Exchange(RequestOf(USBFRAME::STATUS_GET));
  port.Exchange(FtpRequest(USBFRAME::FTP_GET, "f", 2));
  // reset() joins the serving thread, so both callbacks have returned before seen is read.
  sim.reset();

  const auto after = std::chrono::steady_clock::now();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, USBFRAME::STATUS_GET);
  EXPECT_EQ(seen[1].method, USBFRAME::FTP_GET);
  EXPECT_EQ(seen[1].seq_num, 2u);
  for (const ExchangeTiming& t : seen) {
    EXPECT_LE(before, t.received);
    EXPECT_LE(t.received, t.replied);
    EXPECT_LE(t.replied, after);
  }
  // The client waits for each reply before sending the next request, so the two exchanges cannot
  // overlap.
  EXPECT_LE(seen[0].replied, seen[1].received);

  // Fields in order are method, seq_num, received and replied; the time points appear in the line
  // as nanosecond counts.
  const ExchangeTiming sample{5, 300, std::chrono::steady_clock::time_point(12ns),
                              std::chrono::steady_clock::time_point(3456789012ns)};
  const std::string line = FormatTimingLine(sample);
  EXPECT_EQ(line, "5 300 12 3456789012\n");
  // The trailing newline is dropped before parsing; lines with three or five fields are rejected.
  std::optional<ExchangeTiming> parsed = ParseTimingLine(line.substr(0, line.size() - 1));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->method, 5);
  EXPECT_EQ(parsed->seq_num, 300u);
  EXPECT_EQ(parsed->received, sample.received);
  EXPECT_EQ(parsed->replied, sample.replied);
  EXPECT_FALSE(ParseTimingLine("5 300 12").has_value());
  EXPECT_FALSE(ParseTimingLine("5 300 12 13 14").has_value());
}

TEST(GatewaySimTest, UndecodableRequestIsRecordedAndRefused) {
  auto sim = StartSim();
  TestPort port(sim->slave_path());

  port.Write(std::string("\xFF\xFF\xFF\x7E", 4));

  // Expects the frame that Answer builds for an undecodable request: UNKNOWN_METHOD with
  // ERROR_BAD_REQUEST.
  EXPECT_EQ(port.ReadWire(), std::string("\x08\x00\x10\x02\x7E", 5));
  auto requests = sim->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, "\xFF\xFF\xFF");
  EXPECT_FALSE(requests[0].decoded);
}

struct FaultCase {
  const char* name;
  Fault fault;
  std::string wire;  // the reply to STATUS_GET
};

TEST(GatewaySimTest, FaultsChangeTheReplyOnce) {
  // The reply to STATUS_GET when the status is cleared, as in every case below.
  const std::string ok_reply("\x08\x01\x10\x01\x1A\x00\x7E", 7);
  const FaultCase cases[] = {
      {"code outside the enumeration",
       {.action = Fault::kResponseCode, .code = 7},
       std::string("\x08\x01\x10\x07\x1A\x00\x7E", 7)},
      {"no code", {.action = Fault::kNoResponseCode}, std::string("\x08\x01\x1A\x00\x7E", 5)},
      {"no payload", {.action = Fault::kNoPayload}, std::string("\x08\x01\x10\x01\x7E", 5)},
      {"garbage", {.action = Fault::kGarbage}, "\xFF\xFF\xFF\x7E"},
      {"raw bytes", {.action = Fault::kRawReply, .bytes = "\x7E"}, "\x7E"},
      {"split writes", {.action = Fault::kSplitWrites, .chunk = 2}, ok_reply},
      {"silence", {.action = Fault::kSilence}, ""},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    Options opts;
    opts.status.Clear();
    // A fresh simulator per case, so a fault left over from one case cannot hit the next.
    auto sim = StartSim(opts);
    sim->AddFault(c.fault);
    TestPort port(sim->slave_path());

    port.Write(std::string("\x08\x01\x7E", 3));
    // Silence is checked with a short wait because nothing will arrive; the other cases allow up
    // to 5s.
    EXPECT_EQ(port.ReadWire(c.wire.empty() ? 100ms : 5s), c.wire);
    port.Write(std::string("\x08\x01\x7E", 3));
    // times defaults to 1, so the repeated request gets the usual reply. For split writes, both
    // rounds carry the same bytes and differ only in how they are written.
    EXPECT_EQ(port.ReadWire(), ok_reply);
    // Both requests are recorded, the faulty one included.
    EXPECT_EQ(sim->requests().size(), 2u);
  }
}

TEST(GatewaySimTest, SplitWritesArriveInPieces) {
  auto sim = StartSim();
  // chunk keeps its default of 1, so each byte is written alone, 2ms apart.
  sim->AddFault({.action = Fault::kSplitWrites, .method = USBFRAME::STATUS_GET, .pause = 2ms});
  TestPort port(sim->slave_path());

  port.Write(std::string("\x08\x01\x7E", 3));
  int reads = 0;
  std::string wire = port.ReadWire(5s, &reads);

  USBFRAME expected = RequestOf(USBFRAME::STATUS_GET);
  expected.set_responsecode(USBFRAME::OK);
  *expected.mutable_status() = DefaultStatus();
  EXPECT_EQ(wire, Wire(expected));
  // More than one read shows that the pauses split the reply on the reader's side.
  EXPECT_GT(reads, 1);
}

TEST(GatewaySimTest, WrongSeqNumFromAGivenBlockOfOneKind) {
  auto sim = StartSim();
  sim->put_file("f", BytePattern(3 * 2048));
  sim->AddFault({.action = Fault::kWrongSeqNum,
                 .method = USBFRAME::FTP_GET,
                 .from_block = 1,
                 .times = Fault::kEvery});
  TestPort port(sim->slave_path());

  // STATUS_GET fails the method filter, and block 0 is below from_block, so both get the usual
  // reply.
  EXPECT_EQ(port.Exchange(RequestOf(USBFRAME::STATUS_GET)).responsecode(), USBFRAME::OK);
  EXPECT_EQ(port.Exchange(FtpRequest(USBFRAME::FTP_GET, "f", 0)).ftp().seqnum(), 0u);
  // Each matching reply reports the request's block number plus one, and kEvery keeps the fault
  // active for block 2.
  EXPECT_EQ(port.Exchange(FtpRequest(USBFRAME::FTP_GET, "f", 1)).ftp().seqnum(), 2u);
  EXPECT_EQ(port.Exchange(FtpRequest(USBFRAME::FTP_GET, "f", 2)).ftp().seqnum(), 3u);
}

TEST(GatewaySimTest, HangUpEndsTheConversation) {
  auto sim = StartSim();
  // With no method filter, the first request, whatever it is, ends the conversation.
  sim->AddFault({.action = Fault::kHangUp});
  TestPort port(sim->slave_path());

  port.Write(std::string("\x08\x01\x7E", 3));

  // The client sees a hang-up; its reads then give end of file or EIO,
  // depending on whether one was waiting at the time.
  pollfd p{port.fd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  EXPECT_EQ(p.revents & POLLHUP, POLLHUP);
  // The kernel flags the hang-up a moment before it has carried it out: on a
  // busy machine a write may still go through in between.
  ssize_t written = 0;
  // Up to 500 tries, 10ms apart, give the hang-up about 5s to take effect.
  for (int i = 0; i < 500 && (written = write(port.fd(), "\x08\x01\x7E", 3)) != -1; ++i) {
    usleep(10000);
  }
  EXPECT_EQ(written, -1);
  EXPECT_EQ(errno, EIO);
  // The request that triggered the hang-up is still recorded.
  EXPECT_EQ(sim->requests().size(), 1u);
}

}  // namespace
}  // namespace gatewaysim
