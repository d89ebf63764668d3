#include "x509/pem.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>
#include <memory>

namespace x509 {
namespace {

struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};

// One block as OpenSSL's reader gives it; the three buffers are its own.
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

// Splits text in front of every BEGIN line. OpenSSL's reader takes all up to
// the next END line as the body of a block that is never closed, so a block
// left open would otherwise swallow the well-formed block behind it.
std::vector<std::string_view> SplitAtBeginLines(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find("\n-----BEGIN "); at != std::string_view::npos;
       at = text.find("\n-----BEGIN ", at + 1)) {
    parts.push_back(text.substr(start, at + 1 - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The blocks of a text holding at most one BEGIN line at a line start.
void AppendBlocks(std::string_view text, std::vector<PemBlock>* blocks) {
  if (text.size() > INT_MAX) return;
  std::unique_ptr<BIO, BioFree> in(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  // Each call reads one block; a block that fails to decode is consumed and
  // the next one is tried, until the reader has nothing more or stalls.
  for (std::size_t left = text.size(); in && left > 0;) {
    RawBlock raw;
    if (PEM_read_bio_ex(in.get(), &raw.label, &raw.headers, &raw.content, &raw.length,
                        PEM_FLAG_EAY_COMPATIBLE) == 1) {
      blocks->push_back({raw.label, raw.headers != nullptr ? raw.headers : "",
                         std::string(reinterpret_cast<const char*>(raw.content),
                                     static_cast<std::size_t>(raw.length))});
    }
    std::size_t now_left = static_cast<std::size_t>(BIO_pending(in.get()));
    if (now_left >= left) break;
    left = now_left;
  }
  ERR_clear_error();
}

}  // namespace

std::vector<PemBlock> PemBlocks(std::string_view text) {
  std::vector<PemBlock> blocks;
  for (std::string_view part : SplitAtBeginLines(text)) AppendBlocks(part, &blocks);
  return blocks;
}

std::optional<PemBlock> FirstPemBlock(std::string_view text) {
  std::vector<PemBlock> blocks = PemBlocks(text);
  if (blocks.empty()) return std::nullopt;
  return std::move(blocks.front());
}

}  // namespace x509
