/*
 * Tests Client::PostFile, GetFile and UpdateAppFile against the gateway simulator. Uploads send
 * 2048-byte payload blocks numbered from 0, each answered before the next, and end with an empty
 * block marked eof. Downloads request block after block until a reply has eof, and the install
 * request has its own reply wait. Cases check the bytes sent, block lengths at size boundaries,
 * the text each refusal or broken reply returns, what a download leaves in the local file and that
 * the port is free afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "testsupport/bytes.h"
#include "testsupport/files.h"
#include "vrnconfig/vrnusb/client_test_sim.h"
#include "vrnconfig/vrnusb/frame.h"
#include "vrnconfig/vrnusb/vrnusbclient.h"

namespace vrnusb {
namespace {

using gatewaysim::Fault;
using testing::Bytes;
using testing::Hex;
using testsupport::BytePattern;
using testsupport::ReadFile;
using testsupport::WriteFile;

using TransferTest = testing::SimTest;

TEST_F(TransferTest, UploadSendsTheWorkedExampleBytes) {
  std::string local = TempPath("three");
  WriteFile(local, Bytes("41 7E 42"));
  // Block 0 is answered without ftp, which reads as seqNum 0 and is accepted.
  sim_->AddFault(RawReply(Bytes("08 06 10 01 7E")));
  ASSERT_FALSE(client_.PostFile("a.txt", local));
  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 2u);
  // Block 0 carries the three file bytes at length 3, then 2045 zeros to fill the 2048-byte
  // payload.
  EXPECT_EQ(bodies[0], Hex(Bytes("08 06 2A 90 10 0A 05 61 2E 74 78 74 10 00 18 03 20 00 2A 80 10 "
                                 "41 7E 42") +
                           std::string(2045, '\0')));
  // A read of 0 bytes ends the upload, so block 1 has length 0, eof set and a payload of 2048
  // zeros.
  EXPECT_EQ(bodies[1], Hex(Bytes("08 06 2A 90 10 0A 05 61 2E 74 78 74 10 01 18 00 20 01 2A 80 10") +
                           std::string(2048, '\0')));
  EXPECT_TRUE(PortIsFree());
}

TEST_F(TransferTest, UploadBlocksAtTheBoundaries) {
  // Eof is set only when a read returns nothing, so a size that is a multiple of 2048 still ends
  // with an empty block. 2048 bytes give 2048 then 0, and 5000 give 2048 + 2048 + 904 then 0.
  struct Case {
    std::size_t size;
    std::vector<std::uint32_t> lengths;
  } cases[] = {
      {0, {0}}, {1, {1, 0}}, {2048, {2048, 0}}, {2049, {2048, 1, 0}}, {5000, {2048, 2048, 904, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string name = "up" + std::to_string(c.size);
    std::string data = BytePattern(c.size);
    WriteFile(TempPath(name), data);
    std::size_t before = sim_->requests().size();
    ASSERT_FALSE(client_.PostFile(name, TempPath(name)));
    auto requests = sim_->requests();
    ASSERT_EQ(requests.size() - before, c.lengths.size());
    for (std::size_t i = 0; i < c.lengths.size(); ++i) {
      const vrnpb::FTP& ftp = requests[before + i].frame.ftp();
      EXPECT_EQ(ftp.seqnum(), i);
      EXPECT_EQ(ftp.length(), c.lengths[i]);
      EXPECT_TRUE(ftp.has_eof());
      EXPECT_EQ(ftp.eof(), i + 1 == c.lengths.size());
      // The start is clamped to the data size, so blocks past the data, such as block 1 of a
      // 2048-byte file, expect only zeros.
      std::string expected = data.substr(std::min(i * 2048, data.size()), c.lengths[i]);
      expected.resize(2048, '\0');
      EXPECT_EQ(ftp.payload(), expected);
    }
    // The stored file equals the data, with none of the zero padding.
    EXPECT_EQ(sim_->file(name), data);
  }
}

TEST_F(TransferTest, UploadFailures) {
  std::string local = TempPath("data");
  WriteFile(local, BytePattern(3000));
  // Applied to every reply, so no reply in this case has ftp.
  Fault every_missing_ftp = Make(Fault::kNoPayload);
  every_missing_ftp.times = Fault::kEvery;
  struct Case {
    const char* name;
    Fault fault;
    std::string text;
    std::size_t requests;
  } cases[] = {
      {"refused", Make(Fault::kResponseCode, 2), "server says: ERROR_BAD_REQUEST", 1},
      {"no code", Make(Fault::kNoResponseCode), "server says: UNKNOWN_STATUS", 1},
      {"code 7", Make(Fault::kResponseCode, 7), "server says: 7", 1},
      {"wrong seqNum", Make(Fault::kWrongSeqNum), "sequence error", 1},
      // Without ftp block 0 passes (seqNum reads 0) and block 1 fails.
      {"never an ftp", every_missing_ftp, "sequence error", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Faults are cleared first, so one left over from the previous case cannot reach this one.
    sim_->ClearFaults();
    sim_->AddFault(c.fault);
    std::size_t before = sim_->requests().size();
    EXPECT_EQ(client_.PostFile("r.bin", local).text(), c.text);
    // The upload stops at the first bad reply; only the missing-ftp case gets past block 0.
    EXPECT_EQ(sim_->requests().size() - before, c.requests);
    EXPECT_TRUE(PortIsFree());
  }
}

TEST_F(TransferTest, UploadOfAMissingFileOpensNoPort) {
  std::string missing = TempPath("missing");
  Client client{"/nonexistent/ttyACM0"};
  // The local file is opened before the port, so even the client with an unusable port reports the
  // missing file.
  EXPECT_EQ(client.PostFile("r", missing).text(),
            "open " + missing + ": No such file or directory");
  EXPECT_EQ(client_.PostFile("r", missing).text(),
            "open " + missing + ": No such file or directory");
  // Neither upload sent a request.
  EXPECT_TRUE(sim_->requests().empty());
}

TEST_F(TransferTest, UploadWhoseLocalReadFailsSendsNothing) {
  // A folder opens for reading but cannot be read.
  std::string folder = TempPath("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // The read fails after the port opens but before any exchange, so nothing is sent and the port
  // is released.
  EXPECT_EQ(client_.PostFile("r", folder).text(), "read " + folder + ": Is a directory");
  EXPECT_TRUE(sim_->requests().empty());
  EXPECT_TRUE(PortIsFree());
}

TEST_F(TransferTest, DownloadRoundTrips) {
  for (std::size_t size : {0, 1, 2048, 2049, 5000}) {
    SCOPED_TRACE(size);
    std::string name = "down" + std::to_string(size);
    sim_->put_file(name, BytePattern(size));
    std::string local = TempPath(name);
    // Old contents must be fully replaced, even by an empty download.
    WriteFile(local, "earlier contents");
    ASSERT_FALSE(client_.GetFile(name, local));
    EXPECT_EQ(ReadFile(local), BytePattern(size));
  }
  // The first body is the request for block 0 of the zero-byte file.
  EXPECT_EQ(Bodies().front(), "08 05 2A 09 0A 05 64 6F 77 6E 30 10 00");
  EXPECT_TRUE(PortIsFree());
}

TEST_F(TransferTest, DownloadTakesWholePayloadsUntilEof) {
  std::string local = TempPath("a");
  // The worked example's reply: seqNum 0, eof, payload 41 7E 42.
  sim_->AddFault(
      RawReply(Bytes("08 05 10 01 2A 10 0A 05 61 2E 74 78 74 10 00 20 01 2A 03 41 7D 5E 42 7E")));
  ASSERT_FALSE(client_.GetFile("a.txt", local));
  // One request was enough, because the first reply already had eof.
  EXPECT_EQ(Bodies(), std::vector<std::string>{"08 05 2A 09 0A 05 61 2E 74 78 74 10 00"});
  EXPECT_EQ(ReadFile(local), Bytes("41 7E 42"));

  // length smaller than the payload still writes all of it; then eof alone.
  sim_->AddFault(
      RawReply(StuffFrame(Bytes("08 05 10 01 2A 0C 0A 01 61 10 00 18 01 2A 03 61 62 63"))));
  // Block 0 says length 1 but carries three bytes, and GetFile writes the whole payload. This
  // second reply, block 1 with eof and no payload, adds nothing more.
  sim_->AddFault(RawReply(StuffFrame(Bytes("08 05 10 01 2A 07 0A 01 61 10 01 20 01"))));
  ASSERT_FALSE(client_.GetFile("a.txt", local));
  // All three bytes of block 0 were written despite its length of 1.
  EXPECT_EQ(ReadFile(local), "abc");
  // The last request asked for block 1.
  EXPECT_EQ(Bodies().back(), "08 05 2A 09 0A 05 61 2E 74 78 74 10 01");
}

TEST_F(TransferTest, DownloadFailuresKeepWhatWasWritten) {
  sim_->put_file("big", BytePattern(5000));
  Fault every_missing_ftp = Make(Fault::kNoPayload);
  every_missing_ftp.times = Fault::kEvery;
  Fault late_wrong_seq = Make(Fault::kWrongSeqNum);
  late_wrong_seq.from_block = 1;
  // The sequence number is checked before writing, so a wrong seqNum at block 1 keeps exactly
  // block 0's 2048 bytes. Every other failure happens at block 0 and leaves the file empty.
  struct Case {
    const char* name;
    std::string remote;
    std::optional<Fault> fault;
    std::string text;
    std::string kept;
  } cases[] = {
      {"not found", "nothing", std::nullopt, "ERROR_FILE_NOT_FOUND", ""},
      {"no code", "big", Make(Fault::kNoResponseCode), "UNKNOWN_STATUS", ""},
      {"code 7 at block 0", "big", Make(Fault::kResponseCode, 7), "7", ""},
      {"wrong seqNum at block 1", "big", late_wrong_seq, "server replies out of sequence",
       BytePattern(2048)},
      {"never an ftp", "big", every_missing_ftp, "server replies out of sequence", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->ClearFaults();
    if (c.fault) sim_->AddFault(*c.fault);
    std::string local = TempPath("out");
    // Earlier contents are gone in every case, so the local file is emptied when opened, before
    // any reply.
    WriteFile(local, "earlier contents");
    EXPECT_EQ(client_.GetFile(c.remote, local).text(), c.text);
    EXPECT_EQ(ReadFile(local), c.kept);
    EXPECT_TRUE(PortIsFree());
  }
}

TEST_F(TransferTest, DownloadWriteFailurePassesTheFileSystemError) {
  sim_->put_file("a", "abc");
  // The file system's write error is returned as is.
  EXPECT_EQ(client_.GetFile("a", "/dev/full").text(), "write /dev/full: No space left on device");
  // The download stops after its first block once writing fails.
  EXPECT_EQ(sim_->requests().size(), 1u);
  EXPECT_TRUE(PortIsFree());
}

TEST_F(TransferTest, DownloadWhosePortFailsLeavesAnEmptyFile) {
  std::string local = TempPath("out");
  WriteFile(local, "earlier contents");
  Client client{"/nonexistent/ttyACM0"};
  EXPECT_EQ(client.GetFile("a", local).text(),
            "open /nonexistent/ttyACM0: No such file or directory");
  // The local file was created empty before the port failed to open.
  EXPECT_EQ(ReadFile(local), "");

  // A local file that cannot be created fails before the port opens, so no request is sent.
  std::string no_dir = TempPath("no/such/dir");
  EXPECT_EQ(client_.GetFile("a", no_dir).text(), "open " + no_dir + ": No such file or directory");
  EXPECT_TRUE(sim_->requests().empty());
}

TEST_F(TransferTest, RemoteNamesGoOutUnchangedEvenEmpty) {
  std::string empty_file = TempPath("empty");
  WriteFile(empty_file, "");
  std::string local = TempPath("out");
  using Op = std::function<void(const std::string&)>;
  struct Case {
    const char* name;
    Op op;
    std::string empty_name_body;  // the request for the empty remote name
  } cases[] = {
      {"upload", [&](const std::string& r) { (void)client_.PostFile(r, empty_file); },
       Hex(Bytes("08 06 2A 8B 10 0A 00 10 00 18 00 20 01 2A 80 10") + std::string(2048, '\0'))},
      {"download", [&](const std::string& r) { (void)client_.GetFile(r, local); },
       "08 05 2A 04 0A 00 10 00"},
      {"update", [&](const std::string& r) { (void)client_.UpdateAppFile(r); },
       "08 0C 2A 02 0A 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty remote name is still sent, giving exactly the body in the case.
    c.op("");
    EXPECT_EQ(Bodies().back(), c.empty_name_body);
    // Backslash, slash, dots and a space all go out unchanged.
    c.op("..\\app/dir name");
    ASSERT_TRUE(sim_->requests().back().frame.ftp().has_filename());
    EXPECT_EQ(sim_->requests().back().frame.ftp().filename(), "..\\app/dir name");
  }
}

TEST_F(TransferTest, UpdateNamesTheUploadedFile) {
  sim_->put_file("app.bin", "app");
  ASSERT_FALSE(client_.UpdateAppFile("app.bin"));
  EXPECT_EQ(Bodies(), std::vector<std::string>{"08 0C 2A 09 0A 07 61 70 70 2E 62 69 6E"});
  EXPECT_EQ(sim_->updates(), std::vector<std::string>{"app.bin"});

  EXPECT_EQ(client_.UpdateAppFile("other.bin").text(), "ERROR_FILE_NOT_FOUND");
  sim_->AddFault(Make(Fault::kNoResponseCode));
  EXPECT_EQ(client_.UpdateAppFile("app.bin").text(), "UNKNOWN_STATUS");
  EXPECT_TRUE(PortIsFree());
}

// The gateway answers an install request only once the application is
// installed, so that request alone waits longer than the others.
TEST_F(TransferTest, InstallRequestHasItsOwnLongerReplyWait) {
  using std::chrono::milliseconds;
  // Defaults are two minutes for an install and ten seconds for every other reply.
  EXPECT_EQ(Client().install_reply_timeout, std::chrono::minutes(2));
  EXPECT_EQ(Client().reply_timeout, std::chrono::seconds(10));
  const struct {
    const char* name;
    vrnpb::USBFRAME::RequestMethod method;
    milliseconds late;
    std::string error;
  } cases[] = {
      {"an install answered late", vrnpb::USBFRAME::FTP_UPDATE, milliseconds(400), ""},
      {"an install answered past its wait", vrnpb::USBFRAME::FTP_UPDATE, milliseconds(1500),
       "no reply from the gateway within 1 s"},
      {"a status answered as late", vrnpb::USBFRAME::STATUS_GET, milliseconds(400),
       "no reply from the gateway within 200 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh simulator for each case, so faults and timing do not carry over.
    StartSim(gatewaysim::Options{});
    client_.reply_timeout = milliseconds(200);
    // Shrunk so the cases stay short: 400 ms is within the 1000 ms install wait but past the 200
    // ms wait for other requests, and 1500 ms exceeds even the install wait.
    client_.install_reply_timeout = milliseconds(1000);
    sim_->put_file("app.bin", "app");
    sim_->AddFault({.action = Fault::kLateReply, .method = c.method, .pause = c.late});
    vrn::Error err = c.method == vrnpb::USBFRAME::FTP_UPDATE ? client_.UpdateAppFile("app.bin")
                                                             : client_.GetStatus().err;
    // An empty expected error means the call succeeded.
    EXPECT_EQ(err.text(), c.error);
  }
}

// The gateway goes away in the middle of a transfer: the exchange fails at
// once with the read error, long before the reply timeout, and a download
// keeps the blocks written before.
TEST_F(TransferTest, HangUpMidTransferFailsAtOnce) {
  WriteFile(TempPath("up"), BytePattern(5000));
  struct Case {
    const char* name;
    std::function<vrn::Error()> transfer;
    std::string kept;
  } cases[] = {
      {"download", [&] { return client_.GetFile("big", TempPath("down")); }, BytePattern(2048)},
      {"upload", [&] { return client_.PostFile("up", TempPath("up")); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartSim(gatewaysim::Options{});
    sim_->put_file("big", BytePattern(5000));
    Fault hang_up = Make(Fault::kHangUp);
    // Block 0 is answered and the line drops at block 1, so two requests reach the simulator.
    hang_up.from_block = 1;
    sim_->AddFault(hang_up);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.transfer().text(), "read " + client_.Dev + ": Input/output error");
    // Finishing in under a second shows the failure did not wait out a reply timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(sim_->requests().size(), 2u);
    // Only the download has a local result to check: its first 2048-byte block stays written.
    if (!c.kept.empty()) {
      EXPECT_EQ(ReadFile(TempPath("down")), c.kept);
    }
  }
}

}  // namespace
}  // namespace vrnusb
