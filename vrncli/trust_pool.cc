#include "vrncli/trust_pool.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "vrnconfig/vrnusb/der.h"

namespace vrncli {
namespace {

struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};

// One PEM block as OpenSSL's reader gives it; the three buffers are its own.
struct RawBlock {
  char* label = nullptr;
  char* headers = nullptr;
  unsigned char* content = nullptr;
  long length = 0;
  ~RawBlock() {
    OPENSSL_free(label);
    OPENSSL_free(headers);
    OPENSSL_free(content);
  }
};

// Splits pem in front of every BEGIN line. OpenSSL's reader takes all up to
// the next END line as the body of a block that is never closed, so a block
// left open would otherwise swallow the well-formed block behind it.
std::vector<std::string_view> SplitAtBeginLines(std::string_view pem) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t at = pem.find("\n-----BEGIN "); at != std::string_view::npos;
       at = pem.find("\n-----BEGIN ", at + 1)) {
    parts.push_back(pem.substr(start, at + 1 - start));
    start = at + 1;
  }
  parts.push_back(pem.substr(start));
  return parts;
}

}  // namespace

bool TrustPool::AppendCertsFromPEM(std::string_view pem) {
  bool added = false;
  for (std::string_view part : SplitAtBeginLines(pem)) added |= AppendBlocks(part);
  return added;
}

bool TrustPool::AppendBlocks(std::string_view pem) {
  if (pem.size() > INT_MAX) return false;
  std::unique_ptr<BIO, BioFree> in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  bool added = false;
  // Each call reads one block; a block that fails to decode is consumed and
  // the next one is tried, until the reader has nothing more or stalls.
  for (std::size_t left = pem.size(); in && left > 0;) {
    RawBlock block;
    bool read = PEM_read_bio_ex(in.get(), &block.label, &block.headers, &block.content,
                                &block.length, PEM_FLAG_EAY_COMPATIBLE) == 1;
    if (read && std::string(block.label) == "CERTIFICATE" &&
        (block.headers == nullptr || block.headers[0] == '\0')) {
      auto content = reinterpret_cast<const char*>(block.content);
      auto [cert, err] =
          vrnusb::ParseCertificate({content, static_cast<std::size_t>(block.length)});
      if (!err) {
        Add(std::move(cert));
        added = true;
      }
    }
    std::size_t now_left = static_cast<std::size_t>(BIO_pending(in.get()));
    if (now_left >= left) break;
    left = now_left;
  }
  ERR_clear_error();
  return added;
}

}  // namespace vrncli
