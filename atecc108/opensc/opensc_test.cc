// The signer against the fake OpenSC tools, run as real child processes.
#include "atecc108/opensc/opensc.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <stdlib.h>

#include <filesystem>

#include "testsupport/bytes.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir_test.h"

namespace opensc {
namespace {

using testsupport::Bytes;
using testsupport::Hex;

// The PIN that SetUp both gives the signer and sets in FAKE_OPENSC_EXPECT_PIN, so the fake
// pkcs15-crypt accepts it; the log must never contain it.
constexpr char kPin[] = "4711";
// What the fake tool logs for one certificate read: the program, each argument on its own line,
// then its standard input, which is empty because the tool is given "".
const std::string kToolArgsLog = "run pkcs15-tool\narg --read-certificate\narg 10\nstdin \n";
// The argument lines that Sign passes to pkcs15-crypt; each signing test appends the "pin ok" and
// "data" lines that follow.
const std::string kCryptArgsLog =
    "run pkcs15-crypt\narg -s\narg -k\narg 10\narg -R\narg -f\narg rs\narg --pin\narg -\n";

// Concatenates hex text, so Repeat("01", 31) is 62 hex digits, which is 31 bytes once decoded.
std::string Repeat(std::string_view hex, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += hex;
  return out;
}

// The reference certificate from FAKE_OPENSC_CERT, which Certificate's result must match and whose
// key Public and Sign are checked against.
x509::Certificate CardCertificateFromFile() {
  BIO* bio = BIO_new_file(FAKE_OPENSC_CERT, "r");
  x509::Certificate cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return cert;
}

class OpenSCTest : public testsupport::TempDirTest {
 protected:
  // The fakes run as child processes and inherit the environment, and setenv is process-wide, so
  // each test resets the mode and the forced output that an earlier test may have left set.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    log_ = scratch_.Path("log");
    // The log sits in the test's own scratch directory, so each test starts with no log file;
    // MissingPinIsRefusedBeforeAnyToolRuns relies on this.
    setenv("FAKE_OPENSC_LOG", log_.c_str(), 1);
    setenv("FAKE_OPENSC_EXPECT_PIN", kPin, 1);
    unsetenv("FAKE_OPENSC_MODE");
    unsetenv("FAKE_OPENSC_OUTPUT_HEX");
    cfg_.pgm_tool = FAKE_OPENSC_DIR "/pkcs15-tool";
    cfg_.pgm_crypt = FAKE_OPENSC_DIR "/pkcs15-crypt";
    cfg_.key_id = "10";
    cfg_.label = "vrnmfg";
    // Same key object and label as the Windows default, but with the fake tools' paths and a PIN,
    // so Sign does not refuse.
    cfg_.pin = kPin;
  }
  static void Mode(const char* mode) { setenv("FAKE_OPENSC_MODE", mode, 1); }

  std::string Log() const { return testsupport::ReadFile(log_); }

  vrn::Result<std::string> Sign(std::string_view digest) const {
    // Sign ignores rand and opts, so a fresh random source and default options are enough.
    return cfg_.Sign(vrnusb::CryptoRandom(), digest, vrnusb::SignerOpts{});
  }

  std::string log_;
  vrn::StringWriter diag_;
  OpenSC cfg_;
};

TEST_F(OpenSCTest, CertificateIsTheCardsAndToolGetsItsArguments) {
  x509::Certificate cert = cfg_.Certificate(diag_);
  ASSERT_NE(cert, nullptr);
  // X509_cmp returns 0 only when the two certificates are equal.
  EXPECT_EQ(X509_cmp(cert.get(), CardCertificateFromFile().get()), 0);
  EXPECT_EQ(diag_.text(), "");
  EXPECT_EQ(Log(), kToolArgsLog);
}

TEST_F(OpenSCTest, PublicIsTheKeyOfTheCardCertificate) {
  // The space shows the id reaches the tool as a single argument: the log has one "arg" line for
  // it.
  cfg_.key_id = "0x01 two";  // passed on unchanged, unchecked
  x509::PublicKey key = cfg_.Public(diag_);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(key.get(), X509_get0_pubkey(CardCertificateFromFile().get())), 1);
  EXPECT_EQ(Log(), "run pkcs15-tool\narg --read-public-key\narg 0x01 two\nstdin \n");
  EXPECT_EQ(diag_.text(), "");
}

// The form that the Signer interface gives has no writer for its line.
TEST_F(OpenSCTest, SignerInterfacePublicIsTheSameKeyOrNull) {
  // Calling through the base reference exercises the override that has no writer.
  const vrnusb::Signer& signer = cfg_;
  x509::PublicKey key = signer.Public();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(key.get(), X509_get0_pubkey(CardCertificateFromFile().get())), 1);
  Mode("exit1");
  // The failure line goes into a writer that is never read, so only the null result shows it.
  EXPECT_EQ(signer.Public(), nullptr);
}

TEST_F(OpenSCTest, ToolOutputsAndFailures) {
  enum Op { kPublic, kCertificate };
  struct Case {
    const char* mode;
    Op op;
    std::string want_line;  // empty: a result and no line
  } cases[] = {
      {"banner", kPublic, ""},
      {"banner", kCertificate, ""},
      {"crlf", kCertificate, ""},
      {"headers", kPublic, ""},
      {"bigoutput", kCertificate, ""},
      {"exit1", kPublic, "err:  exit status 1\n"},
      {"exit1", kCertificate, "err:  exit status 1\n"},
      {"empty", kPublic, "Not public key?\n"},
      {"empty", kCertificate, "Not Certificate?\n"},
      {"cert-then-key", kPublic, "Not public key?\n"},
      {"garbage", kPublic, "err:  x509: too long\n"},
      {"garbage", kCertificate, "err:  x509: too long\n"},
      {"trailing", kPublic, "err:  x509: trailing data\n"},
      {"trailing", kCertificate, "err:  x509: trailing data\n"},
  };
  // For "cert-then-key", FirstPemBlock takes only the first block, a CERTIFICATE, so Public
  // reports "Not public key?". For "garbage" and "trailing", a block is found but the DER parser
  // rejects its bytes.
  for (const Case& c : cases) {
    Mode(c.mode);
    // A fresh writer for each case, so one case's line does not build up into the next case's
    // expectation.
    diag_ = vrn::StringWriter();
    bool got = c.op == kPublic ? cfg_.Public(diag_) != nullptr : cfg_.Certificate(diag_) != nullptr;
    EXPECT_EQ(diag_.text(), c.want_line) << c.mode << " " << c.op;
    // The result is null exactly when a line was written.
    EXPECT_EQ(got, c.want_line.empty()) << c.mode << " " << c.op;
  }
}

TEST_F(OpenSCTest, ToolNotAtItsPath) {
  // An absolute path that does not exist fails at exec, and the error quotes the path.
  cfg_.pgm_tool = "/nonexistent/OpenSC/pkcs15-tool";
  EXPECT_EQ(cfg_.Certificate(diag_), nullptr);
  EXPECT_EQ(diag_.text(), "err:  exec: \"/nonexistent/OpenSC/pkcs15-tool\": file does not exist\n");

  // The Windows default names no directory of this system: it is not searched.
  OpenSC windows = WindowsOpenSC();
  diag_ = vrn::StringWriter();
  EXPECT_EQ(windows.Public(diag_), nullptr);
  EXPECT_EQ(
      diag_.text(),
      R"(err:  exec: "\\Program Files (x86)\\OpenSC Project\\OpenSC\\tools\\pkcs15-tool.exe": )"
      "file does not exist\n");
}

// The digest is the SHA-256 of the 12 bytes "to be signed". EVP_PKEY_verify accepts only a DER
// signature, so this also checks that the fake's 64 raw bytes were re-encoded.
TEST_F(OpenSCTest, SignatureVerifiesWithCardKeyAndPinStaysOnStdin) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>("to be signed"), 12, digest);
  std::string_view d(reinterpret_cast<char*>(digest), sizeof digest);
  auto [sig, err] = Sign(d);
  ASSERT_FALSE(err) << err.text();

  x509::Certificate cert = CardCertificateFromFile();
  EVP_PKEY* key = X509_get0_pubkey(cert.get());
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  ASSERT_EQ(EVP_PKEY_verify_init(ctx), 1);
  EXPECT_EQ(EVP_PKEY_verify(ctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                            digest, sizeof digest),
            1);
  EVP_PKEY_CTX_free(ctx);

  std::string log = Log();
  // "pin ok" shows the fake got the expected PIN as the first line of standard input; the data
  // line is the digest in hex.
  EXPECT_EQ(log, kCryptArgsLog + "pin ok\ndata " + Hex(d) + "\n");
  // The PIN appears neither in the arguments, which say "--pin -", nor in the log.
  EXPECT_EQ(log.find(kPin), std::string::npos);
  EXPECT_EQ(diag_.text(), "");
}

TEST_F(OpenSCTest, EmptyDigestSendsPinLineOnly) {
  // With an empty digest the input is just the PIN and LF, and the fake still signs.
  auto [sig, err] = Sign("");
  EXPECT_FALSE(err) << err.text();
  EXPECT_EQ(Log(), kCryptArgsLog + "pin ok\ndata \n");
}

TEST_F(OpenSCTest, EmptyPinIsAnEmptyFirstLine) {
  setenv("FAKE_OPENSC_EXPECT_PIN", "", 1);
  // An empty PIN makes the input "\n" followed by the digest, so the first line is empty and still
  // matches.
  cfg_.pin = "";
  auto [sig, err] = Sign("\x01\x02");
  EXPECT_FALSE(err) << err.text();
  EXPECT_EQ(Log(), kCryptArgsLog + "pin ok\ndata 01 02\n");
}

// Each case differs from SetUp in one respect: the mode, the PIN, a forced output, or the tool
// path.
TEST_F(OpenSCTest, SignFailures) {
  struct Case {
    const char* name;
    const char* mode;
    const char* output_hex;  // null: the fake signs
    std::string pin, crypt, want;
  } cases[] = {
      {"tool fails", "exit1", nullptr, kPin, "", "Error signing: exit status 1"},
      {"wrong PIN", "", nullptr, "0000", "", "Error signing: exit status 1"},
      {"64 bytes and LF", "wronglen", nullptr, kPin, "", "Signature is wrong length: 65 != 64"},
      {"no output", "", "", kPin, "", "Signature is wrong length: 0 != 64"},
      {"tool missing", "", nullptr, kPin, "/nonexistent/pkcs15-crypt",
       "Error signing: exec: \"/nonexistent/pkcs15-crypt\": file does not exist"},
  };
  for (const Case& c : cases) {
    Mode(c.mode);
    if (c.output_hex != nullptr) setenv("FAKE_OPENSC_OUTPUT_HEX", c.output_hex, 1);
    // A copy per case, so the changed PIN and tool path do not carry over into cfg_.
    OpenSC cfg = cfg_;
    cfg.pin = c.pin;
    if (!c.crypt.empty()) cfg.pgm_crypt = c.crypt;
    auto [sig, err] = cfg.Sign(vrnusb::CryptoRandom(), "digest", vrnusb::SignerOpts{});
    EXPECT_EQ(err.text(), c.want) << c.name;
    EXPECT_EQ(sig, "") << c.name;
    // Unset so that the next case gets a real signature again.
    unsetenv("FAKE_OPENSC_OUTPUT_HEX");
  }
  // Sign reports only through its error and never writes to diagnostics.
  EXPECT_EQ(diag_.text(), "");
}

// Worked cases: all zeros gives two INTEGERs 02 01 00 in a SEQUENCE of length 6. A leading 0x80 or
// 0xff gains a 0x00 byte (length 0x21 = 33, and the SEQUENCE is 2 × 35 = 0x46). r = 00 00 7f…
// loses two bytes (0x1e = 30), and s = 31 zeros then 05 becomes 02 01 05. 66 bytes with two CR LF
// pairs shrink to 64.
TEST_F(OpenSCTest, RawOutputBecomesMinimalDer) {
  struct Case {
    const char* name;
    std::string output_hex, want_hex;
  } cases[] = {
      {"all zero", Repeat("00", 64), "3006020100020100"},
      {"top bit set", "80" + Repeat("01", 31) + "ff" + Repeat("02", 31),
       "3046022100"
       "80" +
           Repeat("01", 31) +
           "022100"
           "ff" +
           Repeat("02", 31)},
      {"leading zeros", "00007f" + Repeat("03", 29) + Repeat("00", 31) + "05",
       "3023021e7f" + Repeat("03", 29) + "020105"},
      {"two CR LF pairs", "0d0a" + Repeat("11", 31) + "0d0a" + Repeat("22", 31),
       "304402200a" + Repeat("11", 31) + "02200a" + Repeat("22", 31)},
      {"lone CR and LF stay, one scan", "0d0d0a" + Repeat("33", 30) + "0a0d" + Repeat("44", 30),
       "304402200d0a" + Repeat("33", 30) + "02200a0d" + Repeat("44", 30)},
  };
  for (const Case& c : cases) {
    setenv("FAKE_OPENSC_OUTPUT_HEX", c.output_hex.c_str(), 1);
    auto [sig, err] = Sign("digest");
    EXPECT_FALSE(err) << c.name << ": " << err.text();
    EXPECT_EQ(Hex(sig), Hex(Bytes(c.want_hex))) << c.name;
  }
}

TEST_F(OpenSCTest, MissingPinIsRefusedBeforeAnyToolRuns) {
  // Sign must refuse before running pkcs15-crypt, so no log file is ever created.
  cfg_.pin.reset();
  auto [sig, err] = Sign("digest");
  EXPECT_EQ(err.text(), "no smart card PIN");
  EXPECT_EQ(sig, "");
  EXPECT_FALSE(std::filesystem::exists(log_));
}

TEST(DefaultOpenSCTest, WindowsDefaultsAreExact) {
  OpenSC cfg = WindowsOpenSC();
  EXPECT_EQ(cfg.pgm_tool, R"(\Program Files (x86)\OpenSC Project\OpenSC\tools\pkcs15-tool.exe)");
  EXPECT_EQ(cfg.pgm_crypt, R"(\Program Files (x86)\OpenSC Project\OpenSC\tools\pkcs15-crypt.exe)");
  // The crypt path is one character longer because "crypt" is one letter longer than "tool".
  EXPECT_EQ(cfg.pgm_tool.size(), 64u);
  EXPECT_EQ(cfg.pgm_crypt.size(), 65u);
  EXPECT_EQ(cfg.key_id, "10");
  EXPECT_EQ(cfg.label, "vrnmfg");
  EXPECT_EQ(cfg.pin, std::nullopt);
}

// The PIN is a setting of the program, which its front end reads: the
// signer's own default never takes it from the environment.
TEST(DefaultOpenSCTest, ToolsFromAbsolutePathEntriesAndNoPin) {
  // VRNCLI_PIN is set during the call to show that DefaultOpenSC leaves pin unset anyway.
  setenv("VRNCLI_PIN", "1234", 1);
  // "relative:" is skipped because only absolute entries are searched, so the tools are found in
  // FAKE_OPENSC_DIR, which comes before /usr/bin.
  OpenSC found = DefaultOpenSC(std::string("relative:") + FAKE_OPENSC_DIR + ":/usr/bin");
  unsetenv("VRNCLI_PIN");
  // Neither directory holds the tools and "." is relative, so both names stay bare.
  OpenSC missing = DefaultOpenSC("/nonexistent:.");

  EXPECT_EQ(found.pgm_tool, FAKE_OPENSC_DIR "/pkcs15-tool");
  EXPECT_EQ(found.pgm_crypt, FAKE_OPENSC_DIR "/pkcs15-crypt");
  EXPECT_EQ(found.key_id, "10");
  EXPECT_EQ(found.label, "vrnmfg");
  EXPECT_EQ(found.pin, std::nullopt);
  EXPECT_EQ(missing.pgm_tool, "pkcs15-tool");
  EXPECT_EQ(missing.pgm_crypt, "pkcs15-crypt");
  EXPECT_EQ(missing.pin, std::nullopt);

  vrn::StringWriter diag;
  // A bare name that was not found fails at exec, just as the header describes.
  EXPECT_EQ(missing.Certificate(diag), nullptr);
  EXPECT_EQ(diag.text(), "err:  exec: \"pkcs15-tool\": file does not exist\n");
}

}  // namespace
}  // namespace opensc
