// Byte streams as the renderings, readers and file transfers see them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace vrn {

class Reader {
 public:
  virtual ~Reader() = default;
  // Reads up to len bytes into buf. A result of 0 bytes without an error
  // means the end of the stream.
  virtual Result<std::size_t> Read(char* buf, std::size_t len) = 0;
};

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes the whole of data, or fails.
  virtual Error Write(std::string_view data) = 0;
};

// A reader over text held in memory.
class StringReader : public Reader {
 public:
  explicit StringReader(std::string text) : text_(std::move(text)) {}
  Result<std::size_t> Read(char* buf, std::size_t len) override {
    std::size_t n = text_.copy(buf, len, pos_);
    pos_ += n;
    return {n, {}};
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

// A writer that collects everything in memory.
class StringWriter : public Writer {
 public:
  Error Write(std::string_view data) override {
    text_.append(data);
    return {};
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace vrn
