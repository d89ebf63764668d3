// The certificate commands of the built program with real cryptography: the
// simulator's device certificate is signed with the fake card's key, then
// printed and validated against the card certificate or a PEM file.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "vrncli/e2e_fixture.h"

namespace vrncli::e2e {
namespace {

using CertTest = GatewayE2ETest;

std::string BioText(BIO* bio) {
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(len));
}

// The PEM block of a DER certificate as OpenSSL writes it.
std::string OpenSSLPem(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  std::string pem = BioText(bio);
  BIO_free(bio);
  X509_free(cert);
  return pem;
}

// A self-signed CA certificate of a fresh key named subject: a root that
// issued nothing.
std::string SelfSignedCaPem(const X509_NAME* subject) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  X509_set_version(cert, X509_VERSION_3);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_subject_name(cert, subject);
  X509_set_issuer_name(cert, subject);
  X509_set_pubkey(cert, key);
  X509_EXTENSION* ca = X509V3_EXT_conf_nid(nullptr, nullptr, NID_basic_constraints, "CA:TRUE");
  X509_add_ext(cert, ca, -1);
  X509_EXTENSION_free(ca);
  X509_sign(cert, key, EVP_sha256());
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  std::string pem = BioText(bio);
  BIO_free(bio);
  X509_free(cert);
  EVP_PKEY_free(key);
  return pem;
}

std::string OtherRootPem() {
  X509_NAME* name = X509_NAME_new();
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Other Root"), -1, -1, 0);
  std::string pem = SelfSignedCaPem(name);
  X509_NAME_free(name);
  return pem;
}

// A root with the subject of the certificate in pem but a key of its own.
std::string DecoyOfPem(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  std::string decoy = SelfSignedCaPem(X509_get_subject_name(cert));
  X509_free(cert);
  return decoy;
}

// The block of pem with header lines after its BEGIN line.
std::string WithHeaders(const std::string& pem) {
  std::size_t nl = pem.find('\n') + 1;
  return pem.substr(0, nl) + "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00\n\n" +
         pem.substr(nl);
}

std::vector<int> Methods(const gatewaysim::Simulator& sim, std::size_t from) {
  std::vector<int> methods;
  std::vector<gatewaysim::Request> requests = sim.requests();
  for (std::size_t i = from; i < requests.size(); ++i)
    methods.push_back(requests[i].frame.requestmethod());
  return methods;
}

constexpr int kGetCert = vrnpb::USBFRAME::GETCERT;
constexpr int kStatusGet = vrnpb::USBFRAME::STATUS_GET;

TEST_F(CertTest, NoCertificateBeforeGeneration) {
  Check({
      {{"get-cert"}, "", "GETCERT: ERROR_FILE_NOT_FOUND\n", 1},
      {{"validate-cert"}, "", "GETCERT: ERROR_FILE_NOT_FOUND\n", 1},
  });
}

TEST_F(CertTest, GeneratedCertificateIsPrintedAndValid) {
  const std::string card = ReadFile(FAKE_OPENSC_CERT);
  const std::string key = ReadFile(FAKE_OPENSC_KEY);
  Check({{{"gen-cert", "ignored"}, "", "", 0}});
  ASSERT_FALSE(sim_->certificate().empty());
  const std::string device = OpenSSLPem(sim_->certificate());
  Check({{{"get-cert"}, device, "", 0}});

  WriteFile(Path("card.pem"), card);
  WriteFile(Path("key-then-card.pem"), "key and certificate\n" + key + card);
  WriteFile(Path("device.pem"), device);
  WriteFile(Path("mixed.pem"),
            WithHeaders(OtherRootPem()) +
                "-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n" + OtherRootPem() +
                card);
  std::size_t before = Requests();
  Check({
      {{"validate-cert"}, "Valid\n", "", 0},
      {{"vc", "--cert", ""}, "Valid\n", "", 0},
      {{"vc", "--cert", "card.pem"}, "Valid\n", "", 0},
      {{"vc", "--cert", "key-then-card.pem"}, "Valid\n", "", 0},
      // An anchor need not be self-signed: the device certificate trusts itself.
      {{"vc", "--cert", "device.pem"}, "Valid\n", "", 0},
      // A bad block or a block with headers does not hide the blocks after it.
      {{"vc", "--cert=mixed.pem"}, "Valid\n", "", 0},
  });
  std::vector<int> each = {kGetCert, kStatusGet};
  std::vector<int> expected;
  for (int i = 0; i < 6; ++i) expected.insert(expected.end(), each.begin(), each.end());
  EXPECT_EQ(Methods(*sim_, before), expected);
}

TEST_F(CertTest, UntrustedCertificateIsInvalidWithoutAskingForTheStatus) {
  Check({{{"gen-cert"}, "", "", 0}});
  WriteFile(Path("other.pem"), OtherRootPem());
  std::size_t before = Requests();
  Check({{{"vc", "--cert", "other.pem"},
          "Invalid\n",
          "unable to get local issuer certificate\n",
          1}});
  EXPECT_EQ(Methods(*sim_, before), std::vector<int>{kGetCert});
}

// The device certificate names its issuer only by subject, so a root with the
// card's subject and another key competes with the card for that place.
TEST_F(CertTest, AnyTrustedIssuerVerifiesWhateverTheOrderOfTheFile) {
  Check({{{"gen-cert"}, "", "", 0}});
  const std::string card = ReadFile(FAKE_OPENSC_CERT);
  const std::string decoy = DecoyOfPem(card);
  WriteFile(Path("decoy.pem"), decoy);
  WriteFile(Path("decoy-then-card.pem"), decoy + card);
  WriteFile(Path("card-then-decoy.pem"), card + decoy);
  WriteFile(Path("decoys.pem"), decoy + DecoyOfPem(card));
  Check({
      {{"vc", "--cert", "decoy-then-card.pem"}, "Valid\n", "", 0},
      {{"vc", "--cert", "card-then-decoy.pem"}, "Valid\n", "", 0},
      {{"vc", "--cert", "decoy.pem"}, "Invalid\n", "certificate signature failure\n", 1},
      {{"vc", "--cert", "decoys.pem"}, "Invalid\n", "certificate signature failure\n", 1},
  });
}

TEST_F(CertTest, ExpiredCertificateIsInvalid) {
  gatewaysim::Options opts = SimOptions();
  opts.validity = gatewaysim::Validity{std::time(nullptr) - 7200, std::time(nullptr) - 3600};
  StartSim(opts);
  const std::string card = ReadFile(FAKE_OPENSC_CERT);
  const std::string decoy = DecoyOfPem(card);
  WriteFile(Path("decoy-then-card.pem"), decoy + card);
  WriteFile(Path("card-then-decoy.pem"), card + decoy);
  // The complaint is the card's, not that of a root whose key signed nothing.
  Check({
      {{"gen-cert"}, "", "", 0},
      {{"validate-cert"}, "Invalid\n", "certificate has expired\n", 1},
      {{"vc", "--cert", "decoy-then-card.pem"}, "Invalid\n", "certificate has expired\n", 1},
      {{"vc", "--cert", "card-then-decoy.pem"}, "Invalid\n", "certificate has expired\n", 1},
  });
}

TEST_F(CertTest, CommonNameMustBeginWithTheSerialNumber) {
  const struct {
    std::string cn;
    std::string serial;  // "-": the status has no serial number
    std::string out;
    std::string err;
  } cases[] = {
      {"VRN-SIM-0001-ATECC", "VRN-SIM-0001", "Valid\n", ""},
      {"VRN-SIM-0001", "VRN-SIM-0001", "Valid\n", ""},
      {"VRN-SIM-0001", "-", "Valid\n", ""},
      {"VRN-SIM-0001", "", "Valid\n", ""},
      {"VRN-SIM", "VRN-SIM-0001", "Invalid\n", "VRN-SIM does not begin with VRN-SIM-0001\n"},
      {"vrn-sim-0001-ATECC", "VRN-SIM-0001", "Invalid\n",
       "vrn-sim-0001-ATECC does not begin with VRN-SIM-0001\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("cn " + c.cn + ", serial " + c.serial);
    gatewaysim::Options opts = SimOptions();
    opts.cert_cn = c.cn;
    StartSim(opts);
    Check({{{"gen-cert"}, "", "", 0}});
    vrnpb::STATUS status = gatewaysim::DefaultStatus();
    if (c.serial == "-") {
      status.clear_serialnumber();
    } else {
      status.set_serialnumber(c.serial);
    }
    sim_->set_status(status);
    Check({{{"validate-cert"}, c.out, c.err, c.err.empty() ? 0 : 1}});
  }
}

TEST_F(CertTest, StatusFailureAfterVerificationGivesNoVerdict) {
  Check({{{"gen-cert"}, "", "", 0}});
  gatewaysim::Fault fault;
  fault.method = kStatusGet;
  fault.code = vrnpb::USBFRAME::ERROR_BAD_REQUEST;
  sim_->AddFault(fault);
  Check({{{"validate-cert"}, "", "Unable to get Status from Gateway\n", 1}});
}

TEST_F(CertTest, TrustFileWithoutUsableCertificateFailsBeforeAnyRequest) {
  const std::string card = ReadFile(FAKE_OPENSC_CERT);
  WriteFile(Path("empty.pem"), "");
  WriteFile(Path("text.pem"), "no PEM here\n");
  WriteFile(Path("key.pem"), ReadFile(FAKE_OPENSC_KEY));
  WriteFile(Path("headers.pem"), WithHeaders(card));
  WriteFile(Path("garbage.pem"),
            "-----BEGIN CERTIFICATE-----\nZ2FyYmFnZQ==\n-----END CERTIFICATE-----\n");
  std::vector<Case> cases;
  for (std::string name : {"empty.pem", "text.pem", "key.pem", "headers.pem", "garbage.pem"}) {
    cases.push_back({{"vc", "--cert", name}, "", "Certificate PEM file not OK: " + name + "\n", 1});
  }
  cases.push_back({{"vc", "--cert", "nosuch.pem"},
                   "",
                   "Couldn't Read Cert File: " + platform_.NoSuchFile("nosuch.pem") + "\n",
                   1});
  cases.push_back({{"vc", "--cert", dir_},
                   "",
                   "Couldn't Read Cert File: " + platform_.IsADirectory(dir_) + "\n",
                   1});
  std::size_t before = Requests();
  Check(cases);
  EXPECT_EQ(Requests(), before);
}

TEST_F(CertTest, ToolsGetNoOwnSettingAndThePinOnlyOnStandardInput) {
  if (platform_.windows) GTEST_SKIP() << "Wine adds its own entries to the tools' environment";
  const std::string path = env_.front();
  ASSERT_TRUE(path.starts_with("PATH="));
  for (std::string& entry : env_) {
    if (entry.starts_with("VRNCLI_PIN=")) entry = "VRNCLI_PIN=card pin";
  }
  const std::vector<std::string> fakes = {"FAKE_OPENSC_LOG=" + Path("args.log"),
                                          "FAKE_OPENSC_ENV_LOG=" + Path("env.log"),
                                          "FAKE_OPENSC_EXPECT_PIN=card pin"};
  env_.insert(env_.end(), fakes.begin(), fakes.end());
  Check({{{"gen-cert"}, "", "", 0}});

  std::string tool_env = "env " + path + "\n";
  for (const std::string& fake : fakes) tool_env += "env " + fake + "\n";
  EXPECT_EQ(ReadFile(Path("env.log")),
            "run pkcs15-tool\n" + tool_env + "run pkcs15-crypt\n" + tool_env);
  // The PIN checks out, yet no argument holds it: it came on standard input.
  std::string args = ReadFile(Path("args.log"));
  EXPECT_NE(args.find("\npin ok\n"), std::string::npos) << args;
  EXPECT_EQ(args.find("card pin"), std::string::npos) << args;
}

TEST_F(CertTest, CardAndGatewayFailures) {
  std::vector<std::string> plain_env = env_;
  // The card cannot be read: the signer's own line comes first, and the
  // gateway is not asked for anything.
  env_.push_back("FAKE_OPENSC_MODE=exit1");
  Check({
      {{"gen-cert"}, "", "err:  exit status 1\nUnable to retrieve certificate for Smart Card\n", 1},
      {{"validate-cert"},
       "",
       "err:  exit status 1\nUnable to retrieve certificate for Smart Card\n",
       1},
  });
  EXPECT_EQ(Requests(), 0u);

  env_ = plain_env;
  env_.push_back("FAKE_OPENSC_EXPECT_PIN=9999");
  Check({{{"gen-cert"}, "", "Error signing: exit status 1\n", 1}});  // a wrong PIN

  env_ = plain_env;
  gatewaysim::Fault fault;
  fault.method = kGetCert;
  fault.code = vrnpb::USBFRAME::ERROR_BAD_REQUEST;
  fault.times = 2;
  sim_->AddFault(fault);
  Check({
      {{"get-cert"}, "", "GETCERT: ERROR_BAD_REQUEST\n", 1},
      {{"validate-cert"}, "", "GETCERT: ERROR_BAD_REQUEST\n", 1},
  });

  // A gateway that expects another key refuses the request.
  gatewaysim::Options other_key = SimOptions();
  other_key.magic = kBuildKey + 1;
  StartSim(other_key);
  Check({{{"gen-cert"}, "", "GENCERT: ERROR_BAD_REQUEST\n", 1}});
}

// The PIN is settled before the port is opened: without VRNCLI_PIN and
// without a terminal to ask on, the card is read but nothing is sent. Nor is
// anything sent, or the card offered a PIN, when the setting holds a line end.
TEST_F(CertTest, PinComesFromTheSettingOrNothingIsSent) {
  const std::string no_pin =
      "no smart card PIN: set VRNCLI_PIN, or run gen-cert on a terminal to be asked for it\n";
  const std::string line_end = "smart card PIN refused: VRNCLI_PIN holds a line end (CR or LF)\n";
  struct {
    const char* name;
    std::string pin_setting;  // empty: VRNCLI_PIN unset
    std::string expected_pin;
    std::string err;
    std::size_t requests;
    std::string tools;  // the tools that ran
  } cases[] = {
      {"unset", "", "1234", no_pin, 0, "pkcs15-tool "},
      {"empty", "VRNCLI_PIN=", "", "", 2, "pkcs15-tool pkcs15-crypt "},
      {"blanks", "VRNCLI_PIN= 12 34 ", " 12 34 ", "", 2, "pkcs15-tool pkcs15-crypt "},
      {"LF inside", "VRNCLI_PIN=12\n34", "12", line_end, 0, "pkcs15-tool "},
      {"CR at the end", "VRNCLI_PIN=246810\r", "246810\r", line_end, 0, "pkcs15-tool "},
      {"CR LF at the end", "VRNCLI_PIN=246810\r\n", "246810\r", line_end, 0, "pkcs15-tool "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartSim(SimOptions());
    std::filesystem::remove(Path("tools.log"));
    std::erase_if(env_, [](const std::string& e) { return e.starts_with("VRNCLI_PIN="); });
    if (!c.pin_setting.empty()) env_.push_back(c.pin_setting);
    env_.push_back("FAKE_OPENSC_EXPECT_PIN=" + c.expected_pin);
    env_.push_back("FAKE_OPENSC_LOG=" + Path("tools.log"));
    Check({{{"gen-cert"}, "", c.err, c.err.empty() ? 0 : 1}});
    EXPECT_EQ(Requests(), c.requests);
    EXPECT_EQ(ToolsRun(Path("tools.log")), c.tools);
  }
}

// Without VRNCLI_PIN and without a terminal, asking for the PIN would fail
// with a message of its own: the card certificate's time is looked at first.
TEST_F(CertTest, CardCertificateWithAMalformedTimeEndsGenCertBeforeThePin) {
  std::erase_if(env_, [](const std::string& e) { return e.starts_with("VRNCLI_PIN="); });
  env_.push_back("FAKE_OPENSC_MODE=badtime");
  env_.push_back("FAKE_OPENSC_LOG=" + Path("tools.log"));
  Check({{{"gen-cert"},
          "",
          "smart card certificate: notBefore is not a well-formed UTCTime or GeneralizedTime\n",
          1}});
  EXPECT_EQ(Requests(), 0u);
  EXPECT_EQ(ToolsRun(Path("tools.log")), "pkcs15-tool ");
}

TEST_F(CertTest, BuiltKeyGoesIntoBothRequestsWhateverTheEnvironmentSays) {
  for (const char* setting : {"", "VRNCLI_CERT_MAGIC=1", "VRNCLI_CERT_MAGIC=not a number"}) {
    SCOPED_TRACE(setting);
    if (*setting != '\0') env_.push_back(setting);
    std::size_t before = Requests();
    Check({{{"gen-cert"}, "", "", 0}});
    std::vector<gatewaysim::Request> requests = sim_->requests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests[before].frame.gencert().magickey(), kBuildKey);
    EXPECT_EQ(requests[before + 1].frame.signcert().magickey(), kBuildKey);
    if (*setting != '\0') env_.pop_back();
  }
}

// The program built without the key: gen-cert refuses before it reads the
// card or asks for the PIN, and every other command works.
TEST_F(CertTest, BuildWithoutKeyRefusesOnlyGenCert) {
  const std::string refusal =
      "no certificate key in this build: configure it with -DVRNCLI_CERT_MAGIC=<key> (decimal, or "
      "hexadecimal after 0x) and build again\n";
  const std::vector<std::string> with_pin = env_;
  std::vector<std::string> without_pin = env_;
  std::erase_if(without_pin, [](const std::string& e) { return e.starts_with("VRNCLI_PIN="); });
  std::vector<std::string> with_key_setting = env_;
  with_key_setting.push_back("VRNCLI_CERT_MAGIC=0x5EC0DE42");
  for (const auto& env : {with_pin, without_pin, with_key_setting}) {
    std::vector<std::string> logged = env;
    logged.push_back("FAKE_OPENSC_LOG=" + Path("tools.log"));
    Ran ran =
        testsupport::Run(program_without_key_, {"gen-cert"}, {logged, dir_, Stdout::kCaptured, ""});
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, refusal);
    EXPECT_EQ(ran.status, 1);
  }
  EXPECT_EQ(Requests(), 0u);
  EXPECT_FALSE(std::filesystem::exists(Path("tools.log")));

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"get-status"}, {"get-link-code", "--json"}, {"get-cert"}}) {
    SCOPED_TRACE(Joined(args));
    Ran with_key = Run(args);
    Ran without = testsupport::Run(program_without_key_, args, {env_, dir_, Stdout::kCaptured, ""});
    EXPECT_EQ(without.out, with_key.out);
    EXPECT_EQ(without.err, with_key.err);
    EXPECT_EQ(without.status, with_key.status);
  }
  EXPECT_EQ(Requests(), 6u);
}

}  // namespace
}  // namespace vrncli::e2e
