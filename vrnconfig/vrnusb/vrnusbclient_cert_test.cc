/*
 * Tests the client's certificate provisioning against the gateway simulator. GenerateCertificate
 * sends GENCERT built from a card certificate, has a Signer sign a digest taken from the GENCERT
 * reply, then sends SIGNCERT with that signature. GetCertificate fetches and parses the stored
 * certificate. MakeCert and WithTimes build certificates whose issuer names and validity texts
 * vary per case, and TestSigner records each Sign call so tests can check what the client passed
 * and that the port stayed open meanwhile. CertTest starts a simulator set up with the same card
 * certificate and magic key as the client, and ParseCertKey, the key parser, is checked on its
 * own.
 */
#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>

#include "vrnconfig/vrnusb/cert_key.h"
#include "vrnconfig/vrnusb/client_test_sim.h"
#include "vrnconfig/vrnusb/frame.h"
#include "vrnconfig/vrnusb/vrnusbclient.h"

namespace vrnusb {
namespace {

using gatewaysim::Fault;
using testing::Bytes;
using testing::Hex;
using x509::Certificate;
using x509::PublicKey;

// Given to both client and simulator in SetUp; requests in the tests are checked to carry it.
constexpr std::uint32_t kMagic = 42;

// A certificate with the given issuer, subject CN and validity years, signed
// by a throw-away key: only its names and dates matter here.
Certificate MakeCert(const std::vector<std::pair<std::string, std::string>>& issuer,
                     const std::string& subject_cn, int from_year, int to_year) {
  // A fresh P-256 key on each call, used both as the subject key and to sign the certificate.
  PublicKey key(EVP_EC_gen("P-256"));
  Certificate cert(X509_new());
  // Version value 2 means an X.509 v3 certificate.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_NAME* iname = X509_get_issuer_name(cert.get());
  // Entries go in the given order, so a case can place several CNs and choose which one comes
  // last.
  for (const auto& [field, value] : issuer)
    X509_NAME_add_entry_by_txt(iname, field.c_str(), MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(subject_cn.c_str()), -1, -1, 0);
  // For 2017 and 2037 the texts are "20170101000000Z" and "20371231235959Z", so validity spans
  // whole years.
  std::string from = std::to_string(from_year) + "0101000000Z";
  std::string to = std::to_string(to_year) + "1231235959Z";
  // ASN1_TIME_set_string_X509 stores years 1950 to 2049 as UTCTime and other years as
  // GeneralizedTime, as certificates require.
  ASN1_TIME_set_string_X509(X509_getm_notBefore(cert.get()), from.c_str());
  ASN1_TIME_set_string_X509(X509_getm_notAfter(cert.get()), to.c_str());
  X509_set_pubkey(cert.get(), key.get());
  // Signed last, so the signature covers every field set above.
  X509_sign(cert.get(), key.get(), EVP_sha256());
  return cert;
}

// A validity time exactly as a certificate may hold it, well formed or not.
struct WrittenTime {
  int type;  // V_ASN1_UTCTIME or V_ASN1_GENERALIZEDTIME
  std::string text;
};

// A certificate of the issuer CA whose validity times hold these texts.
Certificate WithTimes(const WrittenTime& from, const WrittenTime& to) {
  Certificate cert = MakeCert({{"CN", "CA"}}, "Card", 2017, 2037);
  // Stores the text as given without parsing it, so malformed or unusual times reach the
  // certificate unchanged.
  auto written = [](const WrittenTime& time) {
    ASN1_TIME* t = ASN1_STRING_type_new(time.type);
    ASN1_STRING_set(t, time.text.data(), static_cast<int>(time.text.size()));
    return t;
  };
  ASN1_TIME* not_before = written(from);
  ASN1_TIME* not_after = written(to);
  // set1 stores a copy, so the local strings are freed right after.
  X509_set1_notBefore(cert.get(), not_before);
  X509_set1_notAfter(cert.get(), not_after);
  ASN1_TIME_free(not_before);
  ASN1_TIME_free(not_after);
  return cert;
}

// DER bytes of a certificate, for comparing certificates byte for byte.
std::string Der(const X509* cert) {
  unsigned char* der = nullptr;
  // With der null, i2d_X509 allocates the buffer and returns its length; the copy lets the buffer
  // be freed at once.
  int len = i2d_X509(cert, &der);
  std::string out(reinterpret_cast<char*>(der), static_cast<std::size_t>(len));
  OPENSSL_free(der);
  return out;
}

// Text of the name's first commonName entry, cut to 255 bytes; empty when there is none, because
// the buffer starts zeroed.
std::string CommonName(const X509_NAME* name) {
  char cn[256] = {0};
  X509_NAME_get_text_by_NID(name, NID_commonName, cn, sizeof(cn));
  return cn;
}

// Records each call; signs with the card's test key, or returns a canned
// signature or failure.
class TestSigner : public Signer {
 public:
  PublicKey Public() const override { return nullptr; }
  vrn::Result<std::string> Sign(RandomSource& rand, std::string_view digest,
                                const SignerOpts& opts) const override {
    ++calls;
    this->digest = std::string(digest);
    // True only when the client passed the CryptoRandom() object itself, compared by address.
    crypto_random = &rand == &CryptoRandom();
    sha256 = opts.hash == SignerOpts::Hash::SHA256;
    // Records whether a second Open of the gateway's port returns no value at that moment; the
    // tests read that as the client still holding the port.
    port_held = !vrn::SerialPort::Open(port).value;
    // A set failure wins over a canned signature; with neither set, the card's test key signs.
    if (fail) return {{}, *fail};
    if (canned) return {*canned, {}};
    return {SignWithCardKey(digest), {}};
  }

  std::string port;  // the gateway's port, which must be held during Sign
  std::optional<vrn::Error> fail;
  std::optional<std::string> canned;
  // Mutable because Sign is const; each call overwrites what the previous call recorded, except
  // calls, which counts them.
  mutable int calls = 0;
  mutable std::string digest;
  mutable bool crypto_random = false, sha256 = false, port_held = false;

 private:
  // Signs the digest with the private key from the test data, declaring SHA-256; returns an empty
  // string when the key file cannot be opened.
  static std::string SignWithCardKey(std::string_view digest) {
    FILE* f = std::fopen(VRN_TESTDATA_DIR "/card-key.pem", "r");
    if (f == nullptr) return "";
    PublicKey key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key.get(), nullptr);
    // 128 bytes of room; EVP_PKEY_sign sets len to the actual signature size, and the resize trims
    // the rest.
    std::string sig(128, '\0');
    std::size_t len = sig.size();
    EVP_PKEY_sign_init(ctx);
    EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256());
    EVP_PKEY_sign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                  reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
    EVP_PKEY_CTX_free(ctx);
    sig.resize(len);
    return sig;
  }
};

class CertTest : public testing::SimTest {
 protected:
  // The client and the simulator share the magic key, and card_ loads the same certificate file
  // the simulator reads.
  void SetUp() override {
    client_.magic = kMagic;
    gatewaysim::Options opts;
    opts.magic = kMagic;
    opts.card_cert_path = VRN_TESTDATA_DIR "/card-cert.pem";
    StartSim(opts);
    // client_.Dev is the simulator's port, which Sign tries to open again.
    signer_.port = client_.Dev;
    FILE* f = std::fopen(VRN_TESTDATA_DIR "/card-cert.pem", "r");
    // An ASSERT in SetUp ends the test before card_ is used if the file is missing.
    ASSERT_NE(f, nullptr);
    card_.reset(PEM_read_X509(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    ASSERT_NE(card_, nullptr);
  }

  Certificate card_;
  TestSigner signer_;
};

// The build's configure step accepts and refuses the same texts
// (cmake/cert_key.cmake, tested by ctest beside this).
TEST(CertKeyTest, ParsesDecimalOrHexOnly) {
  // The static_assert proves ParseCertKey can run at compile time.
  static_assert(ParseCertKey("0x5EC0DE42") == 0x5EC0DE42u);
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"4294967295", 0xFFFFFFFF},
      {"0xDEADbeef", 0xDEADBEEF},
      {"0X10", 16},
      {"0xffffffff", 0xFFFFFFFF},
      {"007", 7},
      {"00000000004294967295", 0xFFFFFFFF},
      {"0x00000000ffffffff", 0xFFFFFFFF},
      {"", std::nullopt},
      {"4294967296", std::nullopt},
      {"0x100000000", std::nullopt},
      {"0x", std::nullopt},
      {"x10", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"12a", std::nullopt},
      {"0xg", std::nullopt},
      {"0b101", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  // Leading zeros are accepted while the value fits: twenty digits ending in 4294967295 parse, but
  // twenty nines exceed 2^32 - 1 and are refused. Signs, spaces, a bare 0x and a 0b prefix are all
  // refused.
  for (const auto& c : cases) EXPECT_EQ(ParseCertKey(c.text), c.value) << '"' << c.text << '"';
}

// In full provisioning, Sign is called once with a 32-byte digest (the size of SHA-256),
// CryptoRandom and SHA-256. The fetched certificate must then match the simulator's copy byte for
// byte.
TEST_F(CertTest, ProvisionsAndFetchesTheCertificate) {
  ASSERT_FALSE(client_.GenerateCertificate(signer_, *card_));
  EXPECT_EQ(signer_.calls, 1);
  EXPECT_EQ(signer_.digest.size(), 32u);
  EXPECT_TRUE(signer_.crypto_random);
  EXPECT_TRUE(signer_.sha256);
  // Checked inside Sign: the port was held during signing and is free again once
  // GenerateCertificate returns.
  EXPECT_TRUE(signer_.port_held);
  EXPECT_TRUE(PortIsFree());

  auto requests = sim_->requests();
  // Exactly GENCERT then SIGNCERT, both carrying the magic key set in SetUp.
  ASSERT_EQ(requests.size(), 2u);
  const vrnpb::GENCERT& gen = requests[0].frame.gencert();
  EXPECT_EQ(gen.magickey(), kMagic);
  // The issuer comes from *card_, the certificate passed in.
  EXPECT_EQ(gen.issuer(), "VRN Test Card");
  const vrnpb::SIGNCERT& sign = requests[1].frame.signcert();
  EXPECT_EQ(sign.magickey(), kMagic);
  EXPECT_FALSE(sign.signature().empty());

  auto [cert, err] = client_.GetCertificate();
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(Der(cert.get()), sim_->certificate());
  EXPECT_EQ(CommonName(X509_get_subject_name(cert.get())), "VRN-SIM-0001-ATECC");
  // GetCertificate adds one request, whose body is now the last.
  EXPECT_EQ(Bodies().back(), "08 0B");
}

TEST_F(CertTest, GencertCarriesIssuerAndYears) {
  // Each case pairs a certificate with the exact GENCERT payload the client must send for its
  // issuer and years.
  struct Case {
    const char* name;
    Certificate cert;
    std::string gencert;  // the payload after its key and length
  } cases[] = {
      {"issuer CA, subject Card", MakeCert({{"CN", "CA"}}, "Card", 2017, 2037),
       "08 2A 10 00 1A 02 43 41 20 E1 0F 28 F5 0F"},
      {"last of several CNs",
       MakeCert({{"CN", "First"}, {"O", "Org"}, {"CN", "Z"}}, "S", 1999, 2049),
       "08 2A 10 00 1A 01 5A 20 CF 0F 28 81 10"},
      {"no CN", MakeCert({{"O", "Org"}}, "S", 2024, 2024), "08 2A 10 00 1A 00 20 E8 0F 28 E8 0F"},
  };
  // A canned signature makes every case identical on the wire. The simulator cannot verify it, so
  // each run ends at SIGNCERT.
  signer_.canned = Bytes("7E 7D 01");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counting from here lets each case check only its own two requests.
    std::size_t before = sim_->requests().size();
    // The simulator refuses a signature it cannot verify.
    EXPECT_EQ(client_.GenerateCertificate(signer_, *c.cert).text(),
              "SIGNCERT: ERROR_BAD_SIGNATURE");
    auto bodies = Bodies();
    ASSERT_EQ(bodies.size(), before + 2);
    std::string gencert = Bytes(c.gencert);
    // The expected GENCERT body is rebuilt from the case payload with its length in a single byte;
    // each payload here is 12 to 14 bytes.
    EXPECT_EQ(bodies[before], Hex(Bytes("08 09 3A") + static_cast<char>(gencert.size()) + gencert));
    // The signature goes out unchanged (and stuffed on the wire).
    EXPECT_EQ(bodies[before + 1], "08 0A 4A 07 08 2A 12 03 7E 7D 01");
  }
}

// The years as the times are written, with no conversion to UTC; a time that
// is not well formed is refused before anything is sent.
TEST_F(CertTest, GencertYearsAreThoseTheTimesState) {
  constexpr int kUtc = V_ASN1_UTCTIME, kGen = V_ASN1_GENERALIZEDTIME;
  const WrittenTime ordinary{kUtc, "370101000000Z"};
  // The two refusal texts say which of the times failed to parse.
  const std::string bad_start =
      "certificate: notBefore is not a well-formed UTCTime or GeneralizedTime";
  const std::string bad_end =
      "certificate: notAfter is not a well-formed UTCTime or GeneralizedTime";
  // Two-digit UTCTime years 50 to 99 read as 19xx and 00 to 49 as 20xx. In the offset case, 23:00
  // at -05:00 on 31 December 2017 is already 2018 in UTC, yet 2017 is sent; 00:30 at +01:00 on 1
  // January 2038 is still 2037 in UTC, yet 2038 is sent. An end year before the start year also
  // goes out as written.
  struct Case {
    const char* name;
    WrittenTime from, to;
    std::uint32_t start_year, end_year;
    std::string refusal;  // empty: GENCERT goes out with the years
  } cases[] = {
      {"UTCTime 19xx", {kUtc, "500101000000Z"}, {kUtc, "991231235959Z"}, 1950, 1999, ""},
      {"UTCTime 20xx", {kUtc, "000101000000Z"}, {kUtc, "491231235959Z"}, 2000, 2049, ""},
      {"GeneralizedTime", {kGen, "19491231235959Z"}, {kGen, "20500101000000Z"}, 1949, 2050, ""},
      {"offsets, stated not UTC",
       {kUtc, "1712312300-0500"},
       {kUtc, "3801010030+0100"},
       2017,
       2038,
       ""},
      {"GeneralizedTime: local, fraction, offset in hours",
       {kGen, "2017123123"},
       {kGen, "20371231235959.999-05"},
       2017,
       2037,
       ""},
      {"leap day", {kUtc, "200229000000Z"}, {kGen, "20000229000000Z"}, 2020, 2000, ""},
      {"non-digit", {kUtc, "17123123000xZ"}, ordinary, 0, 0, bad_start},
      {"month 13", {kUtc, "171331235959Z"}, ordinary, 0, 0, bad_start},
      {"no leap day in 2017", {kUtc, "170229000000Z"}, ordinary, 0, 0, bad_start},
      {"hour 24", {kGen, "20171231240000Z"}, ordinary, 0, 0, bad_start},
      {"truncated", {kUtc, "1712312359"}, ordinary, 0, 0, bad_start},
      {"empty", {kUtc, ""}, ordinary, 0, 0, bad_start},
      {"GeneralizedTime in a UTCTime", {kUtc, "20171231235959Z"}, ordinary, 0, 0, bad_start},
      {"end only", ordinary, {kGen, "2037123123595"}, 0, 0, bad_end},
  };
  signer_.canned = Bytes("7E 7D 01");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t before = sim_->requests().size();
    // Each case builds a fresh certificate holding the two raw times.
    vrn::Error err = client_.GenerateCertificate(signer_, *WithTimes(c.from, c.to));
    if (!c.refusal.empty()) {
      EXPECT_EQ(err.text(), c.refusal);
      // An unchanged request count shows nothing reached the simulator.
      EXPECT_EQ(sim_->requests().size(), before);
      continue;
    }
    EXPECT_EQ(err.text(), "SIGNCERT: ERROR_BAD_SIGNATURE");
    std::vector<gatewaysim::Request> requests = sim_->requests();
    EXPECT_EQ(requests.size(), before + 2);
    // Guards the indexing below when fewer requests arrived, so a short count is reported instead
    // of reading past the end.
    if (requests.size() <= before) continue;
    EXPECT_EQ(requests[before].frame.gencert().startyear(), c.start_year);
    EXPECT_EQ(requests[before].frame.gencert().endyear(), c.end_year);
  }
}

TEST_F(CertTest, GencertRefusedOrSignerFailingSendsNoSigncert) {
  // With GENCERT answered without a response code, the client reports UNKNOWN_STATUS and never
  // calls the signer.
  Fault refused = Make(Fault::kNoResponseCode);
  refused.method = vrnpb::USBFRAME_RequestMethod_GENCERT;
  sim_->AddFault(refused);
  EXPECT_EQ(client_.GenerateCertificate(signer_, *card_).text(), "GENCERT: UNKNOWN_STATUS");
  EXPECT_EQ(signer_.calls, 0);

  // Code 7 has no name, so it is reported as its number.
  sim_->AddFault(Make(Fault::kResponseCode, 7));
  EXPECT_EQ(client_.GenerateCertificate(signer_, *card_).text(), "GENCERT: 7");
  EXPECT_EQ(signer_.calls, 0);

  // On the third attempt GENCERT succeeds and Sign fails; the client returns the signer's error
  // text unchanged.
  signer_.fail = vrn::Error::New("Error signing: exit status 1");
  EXPECT_EQ(client_.GenerateCertificate(signer_, *card_).text(), "Error signing: exit status 1");
  EXPECT_EQ(signer_.calls, 1);
  // One GENCERT per attempt, and none of the three got as far as SIGNCERT.
  EXPECT_EQ(sim_->requests().size(), 3u);  // three GENCERTs, no SIGNCERT
  // The port is released on the signer-failure path too.
  EXPECT_TRUE(PortIsFree());
}

// A GENCERT reply lacking rawcert is no error to the client: it still calls Sign, with an empty
// digest.
TEST_F(CertTest, GencertReplyWithoutRawcertSignsAnEmptyDigest) {
  Fault no_rawcert = Make(Fault::kNoPayload);
  no_rawcert.method = vrnpb::USBFRAME_RequestMethod_GENCERT;
  sim_->AddFault(no_rawcert);
  signer_.canned = "sig";
  (void)client_.GenerateCertificate(signer_, *card_);
  EXPECT_EQ(signer_.calls, 1);
  EXPECT_EQ(signer_.digest, "");
}

TEST_F(CertTest, SigncertRefusalIsReported) {
  // Code 4 on SIGNCERT is reported as ERROR_BAD_SIGNATURE, even though the signer used the card's
  // test key.
  Fault refused = Make(Fault::kResponseCode, 4);
  refused.method = vrnpb::USBFRAME_RequestMethod_SIGNCERT;
  sim_->AddFault(refused);
  EXPECT_EQ(client_.GenerateCertificate(signer_, *card_).text(), "SIGNCERT: ERROR_BAD_SIGNATURE");

  // Any payload of an OK SIGNCERT reply is ignored.
  Fault with_payload = RawReply(Bytes("08 0A 10 01 1A 00 7E"));
  with_payload.method = vrnpb::USBFRAME_RequestMethod_SIGNCERT;
  sim_->AddFault(with_payload);
  // The raw OK reply stands in for the simulator's answer, and its trailing payload does not stop
  // GenerateCertificate from returning no error.
  EXPECT_FALSE(client_.GenerateCertificate(signer_, *card_));
}

TEST_F(CertTest, MissingKeyFailsBeforeThePortOpens) {
  const std::string text =
      "no certificate key in this build: configure it with -DVRNCLI_CERT_MAGIC=<key> (decimal, or "
      "hexadecimal after 0x) and build again";
  // With no magic key, the client must refuse before any other step.
  client_.magic.reset();
  EXPECT_EQ(client_.GenerateCertificate(signer_, *card_).text(), text);
  // A client whose port cannot open gets the same key text, not an open error, so the key is
  // checked before the port is opened.
  Client nowhere{"/nonexistent/ttyACM0"};
  EXPECT_EQ(nowhere.GenerateCertificate(signer_, *card_).text(), text);
  // No request and no Sign call: neither GENCERT nor signing was reached.
  EXPECT_TRUE(sim_->requests().empty());
  EXPECT_EQ(signer_.calls, 0);
}

TEST_F(CertTest, GetCertificateFailures) {
  std::string der = Der(card_.get());
  // Builds an OK GETCERT reply carrying cert_data, stuffed as it travels on the wire.
  auto reply_with = [](const std::string& cert_data) {
    vrnpb::USBFRAME reply;
    reply.set_requestmethod(vrnpb::USBFRAME_RequestMethod_GETCERT);
    reply.set_responsecode(vrnpb::USBFRAME_ResponseCode_OK);
    reply.mutable_rawcert()->set_certdata(cert_data);
    return StuffFrame(reply.SerializeAsString());
  };
  // Codes 3 and 9 give a named and an unnamed refusal. The other four cases feed certificate bytes
  // the x509 parser rejects, each with its own text.
  struct Case {
    const char* name;
    Fault fault;
    std::string text;
  } cases[] = {
      {"no certificate yet", Make(Fault::kResponseCode, 3), "GETCERT: ERROR_FILE_NOT_FOUND"},
      {"code 9", Make(Fault::kResponseCode, 9), "GETCERT: 9"},
      {"no rawcert", RawReply(Bytes("08 0B 10 01 7E")), "x509: too small"},
      {"empty certData", RawReply(reply_with("")), "x509: too small"},
      {"one byte more", RawReply(reply_with(der + "x")), "x509: trailing data"},
      {"not DER", RawReply(reply_with("garbage")), "x509: too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->AddFault(c.fault);
    auto [cert, err] = client_.GetCertificate();
    EXPECT_EQ(err.text(), c.text);
    // On every failure, no certificate comes back and the port is free.
    EXPECT_EQ(cert, nullptr);
    EXPECT_TRUE(PortIsFree());
  }
  // The same reply with the exact DER bytes parses, so the failures above come from the data
  // alone.
  sim_->AddFault(RawReply(reply_with(der)));
  auto [cert, err] = client_.GetCertificate();
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(Der(cert.get()), der);
}

}  // namespace
}  // namespace vrnusb
