// The protocol-buffer wire format as the codec and the text rendering read
// and write it: keys, varints, fixed-width and length-delimited values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace vrnpb::wire {

enum WireType : int {
  kVarint = 0,
  kFixed64 = 1,
  kLengthDelimited = 2,
  kStartGroup = 3,
  kEndGroup = 4,
  kFixed32 = 5,
};

struct Key {
  int number;
  int wire_type;
};

// The failure of input that is not a well-formed encoding.
vrn::Error Malformed(const std::string& what);

// Reads encoded bytes from the front; every read checks the bounds.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  bool AtEnd() const { return pos_ == data_.size(); }
  std::size_t pos() const { return pos_; }
  // The bytes from `from` up to the read position.
  std::string_view Since(std::size_t from) const { return data_.substr(from, pos_ - from); }

  // A varint of at most ten bytes, in any of its forms.
  vrn::Error Varint(uint64_t* value);
  // A key: field number 1 to 2^29-1 and wire type 0 to 5.
  vrn::Error ReadKey(Key* key);
  // Consumes n bytes and gives them.
  vrn::Error Take(uint64_t n, std::string_view* bytes);
  // A varint length, then that many bytes.
  vrn::Error LengthDelimited(std::string_view* bytes);
  // A little-endian value of `size` (4 or 8) bytes.
  vrn::Error Fixed(int size, uint64_t* value);

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// Appends value as the shortest varint.
void AppendVarint(std::string* out, uint64_t value);

// Appends the key of a field in its shortest form.
void AppendKey(std::string* out, int number, int wire_type);

}  // namespace vrnpb::wire
