// Stands in for OpenSC's pkcs15-tool and pkcs15-crypt in tests: the same
// arguments and standard input, the card replaced by a key file. Built once
// under each name; FAKE_OPENSC_TOOL says which one this is.
//
// Environment:
//   FAKE_OPENSC_MODE        how to misbehave (see the modes below); empty: behave
//   FAKE_OPENSC_EXPECT_PIN  the PIN pkcs15-crypt accepts; unset: any PIN
//   FAKE_OPENSC_OUTPUT_HEX  pkcs15-crypt writes these bytes instead of a signature
//   FAKE_OPENSC_LOG         file to which each run appends its arguments, the
//                           outcome of the PIN check and the data it was given
//   FAKE_OPENSC_ENV_LOG     file to which each run appends its name and then
//                           its whole environment, one "env NAME=value" line
//                           per variable
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/bytes.h"
#include "testsupport/files.h"

extern char** environ;

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

void Log(const std::string& line) {
  std::string path = Env("FAKE_OPENSC_LOG");
  if (!path.empty()) std::ofstream(path, std::ios::app | std::ios::binary) << line << '\n';
}

void LogEnvironment() {
  std::string path = Env("FAKE_OPENSC_ENV_LOG");
  if (path.empty()) return;
  std::ofstream log(path, std::ios::app | std::ios::binary);
  log << "run " << FAKE_OPENSC_TOOL << '\n';
  for (char** entry = environ; *entry != nullptr; ++entry) log << "env " << *entry << '\n';
}

void Out(const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

EVP_PKEY* LoadKey() {
  BIO* bio = BIO_new_file(FAKE_OPENSC_KEY, "r");
  EVP_PKEY* key =
      bio != nullptr ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  if (key == nullptr) {
    std::cerr << "cannot load " << FAKE_OPENSC_KEY << "\n";
    std::exit(2);
  }
  return key;
}

// What a memory BIO holds, as text; frees the BIO.
std::string TakeText(BIO* bio) {
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<size_t>(len));
  BIO_free(bio);
  return text;
}

std::string PublicKeyPem() {
  EVP_PKEY* key = LoadKey();
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, key);
  EVP_PKEY_free(key);
  return TakeText(bio);
}

// Signs digest as a prehashed value and gives r||s, 32 bytes each.
std::string SignOnce(const std::string& digest) {
  EVP_PKEY* key = LoadKey();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  size_t len = 0;
  std::vector<unsigned char> der;
  const auto* tbs = reinterpret_cast<const unsigned char*>(digest.data());
  if (EVP_PKEY_sign_init(ctx) != 1 || EVP_PKEY_sign(ctx, nullptr, &len, tbs, digest.size()) != 1) {
    std::exit(2);
  }
  der.resize(len);
  if (EVP_PKEY_sign(ctx, der.data(), &len, tbs, digest.size()) != 1) std::exit(2);
  const unsigned char* p = der.data();
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(len));
  unsigned char raw[64];
  BN_bn2binpad(ECDSA_SIG_get0_r(sig), raw, 32);
  BN_bn2binpad(ECDSA_SIG_get0_s(sig), raw + 32, 32);
  ECDSA_SIG_free(sig);
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
  return std::string(reinterpret_cast<char*>(raw), sizeof raw);
}

// The reader turns CR LF into LF (a tool's output may pass through a text-mode
// stream), so a signature holding the pair by chance (about 1 in 1000) would
// come out a byte short; ECDSA is randomised, so draw another.
std::string SignRaw(const std::string& digest) {
  std::string raw;
  do {
    raw = SignOnce(digest);
  } while (raw.find("\r\n") != std::string::npos);
  return raw;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

std::string WithHeaders(const std::string& pem) {
  size_t first_nl = pem.find('\n') + 1;
  return pem.substr(0, first_nl) + "Proc-Type: 4,ENCRYPTED\nComment: from the card\n\n" +
         pem.substr(first_nl);
}

// The block of pem re-encoded with two bytes appended to its DER content.
std::string WithTrailingBytes(const std::string& pem) {
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  char *name = nullptr, *header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  PEM_read_bio(in, &name, &header, &data, &len);
  std::string der(reinterpret_cast<char*>(data), static_cast<size_t>(len));
  der += "\x05\x00";
  BIO* out = BIO_new(BIO_s_mem());
  PEM_write_bio(out, name, "", reinterpret_cast<const unsigned char*>(der.data()),
                static_cast<long>(der.size()));
  char* text = nullptr;
  long text_len = BIO_get_mem_data(out, &text);
  std::string result(text, static_cast<size_t>(text_len));
  OPENSSL_free(name);
  OPENSSL_free(header);
  OPENSSL_free(data);
  BIO_free(in);
  BIO_free(out);
  return result;
}

// The certificate of pem with a notBefore that is no time; its signature no
// longer fits, which no reader of the card certificate checks.
std::string WithGarbageNotBefore(const std::string& pem) {
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
  const std::string garbage = "17123123000xZ";
  ASN1_TIME* time = ASN1_STRING_type_new(V_ASN1_UTCTIME);
  ASN1_STRING_set(time, garbage.data(), static_cast<int>(garbage.size()));
  X509_set1_notBefore(cert, time);
  i2d_re_X509_tbs(cert, nullptr);  // so that the edited part is encoded anew
  BIO* out = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(out, cert);
  ASN1_TIME_free(time);
  X509_free(cert);
  BIO_free(in);
  return TakeText(out);
}

std::string Megabytes(char c) { return std::string(3 << 20, c) + "\n"; }

// pkcs15-tool --read-certificate ID | --read-public-key ID
int Tool(const std::vector<std::string>& args, const std::string& mode) {
  if (args.size() != 2 || (args[0] != "--read-certificate" && args[0] != "--read-public-key")) {
    std::cerr << "usage: pkcs15-tool --read-certificate ID | --read-public-key ID\n";
    return 2;
  }
  std::string cert = testsupport::ReadFile(FAKE_OPENSC_CERT);
  std::string key = PublicKeyPem();
  std::string pem = args[0] == "--read-certificate" ? cert : key;
  std::string type = args[0] == "--read-certificate" ? "CERTIFICATE" : "PUBLIC KEY";
  if (mode == "exit1") {
    Out(pem);
    std::cerr << "Failed to connect to card: Card not present\n";
    return 1;
  }
  if (mode == "empty") return 0;
  if (mode == "banner") Out("Using reader with a card: Fake Reader 00 00\n");
  if (mode == "bigoutput") {
    Out(Megabytes('x'));
    std::cerr << Megabytes('y');
  }
  if (mode == "cert-then-key") pem = cert + key;
  if (mode == "crlf") pem = WithCrLf(pem);
  if (mode == "headers") pem = WithHeaders(pem);
  if (mode == "trailing") pem = WithTrailingBytes(pem);
  if (mode == "badtime" && args[0] == "--read-certificate") pem = WithGarbageNotBefore(pem);
  if (mode == "garbage")
    pem = "-----BEGIN " + type + "-----\nZ2FyYmFnZQ==\n-----END " + type + "-----\n";
  Out(pem);
  return 0;
}

// pkcs15-crypt -s -k ID -R -f rs --pin -, the PIN line then the data on stdin.
int Crypt(const std::vector<std::string>& args, const std::string& mode, const std::string& input) {
  size_t nl = input.find('\n');
  const char* expected = std::getenv("FAKE_OPENSC_EXPECT_PIN");
  bool pin_ok = nl != std::string::npos && (expected == nullptr || input.substr(0, nl) == expected);
  Log(nl == std::string::npos ? "pin missing" : pin_ok ? "pin ok" : "pin wrong");
  std::string data = nl == std::string::npos ? "" : input.substr(nl + 1);
  Log("data " + testsupport::Hex(data));
  std::vector<std::string> want = {"-s",    "-k", args.size() > 2 ? args[2] : "", "-R", "-f", "rs",
                                   "--pin", "-"};
  if (args != want) {
    std::cerr << "usage: pkcs15-crypt -s -k ID -R -f rs --pin -\n";
    return 2;
  }
  if (!pin_ok) {
    std::cerr << "PIN code verification failed\n";
    return 1;
  }
  if (mode == "exit1") {
    Out(SignRaw(data));
    std::cerr << "Failed to connect to card\n";
    return 1;
  }
  if (mode == "bigoutput") std::cerr << Megabytes('y');
  const char* hex = std::getenv("FAKE_OPENSC_OUTPUT_HEX");
  std::string sig = hex != nullptr ? testsupport::Bytes(hex) : SignRaw(data);
  if (mode == "wronglen") {
    // A signature ending in CR would pair with the LF and shrink back to 64
    // bytes; the mode promises 65.
    if (!sig.empty() && sig.back() == '\r') sig.back() = '\0';
    sig += '\n';
  }
  Out(sig);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Bytes as the real tools pass them: no CR added or taken away.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  LogEnvironment();
  Log(std::string("run ") + FAKE_OPENSC_TOOL);
  for (const std::string& a : args) Log("arg " + a);
  std::string mode = Env("FAKE_OPENSC_MODE");
  if (std::string(FAKE_OPENSC_TOOL) == "pkcs15-crypt") return Crypt(args, mode, input);
  Log("stdin " + testsupport::Hex(input));
  return Tool(args, mode);
}
