/*
 * Reads and writes the wire format's primitives: a Reader consumes a string_view from a moving
 * position, checking the remaining length before each read and reporting failures through
 * Malformed, and the Append functions write the shortest encodings.
 */
#include "vrnpb/wire.h"

namespace vrnpb::wire {

vrn::Error Malformed(const std::string& what) {
  return vrn::Error::New("proto: malformed input: " + what);
}

vrn::Error Reader::Varint(uint64_t* value) {
  *value = 0;
  // Seven bits per byte, lowest group first; at the tenth byte the shift is 63, so only its lowest
  // bit is kept. Example: 85 00 gives 5.
  for (int i = 0; i < 10; ++i) {
    if (AtEnd()) return Malformed("unexpected end of data");
    auto byte = static_cast<uint8_t>(data_[pos_++]);
    *value |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
    if (byte < 0x80) return {};
  }
  return Malformed("varint longer than ten bytes");
}

vrn::Error Reader::ReadKey(Key* key) {
  uint64_t raw;
  if (vrn::Error err = Varint(&raw)) return err;
  // The low three bits hold the wire type; 6 and 7 are refused below.
  key->wire_type = static_cast<int>(raw & 7);
  uint64_t number = raw >> 3;
  if (number == 0 || number > 0x1FFFFFFF)
    return Malformed("invalid field number " + std::to_string(number));
  key->number = static_cast<int>(number);
  if (key->wire_type > kFixed32)
    return Malformed("invalid wire type " + std::to_string(key->wire_type));
  return {};
}

vrn::Error Reader::Take(uint64_t n, std::string_view* bytes) {
  // Compared with the remaining length instead of adding n to pos_, so a huge n cannot wrap.
  if (n > data_.size() - pos_) return Malformed("unexpected end of data");
  *bytes = data_.substr(pos_, n);
  pos_ += n;
  return {};
}

vrn::Error Reader::LengthDelimited(std::string_view* bytes) {
  uint64_t n;
  if (vrn::Error err = Varint(&n)) return err;
  return Take(n, bytes);
}

vrn::Error Reader::Fixed(int size, uint64_t* value) {
  std::string_view bytes;
  if (vrn::Error err = Take(size, &bytes)) return err;
  *value = 0;
  // Little-endian, built from the last byte down. Example: 01 00 00 00 gives 1.
  for (int i = size - 1; i >= 0; --i) *value = (*value << 8) | static_cast<uint8_t>(bytes[i]);
  return {};
}

void AppendVarint(std::string* out, uint64_t value) {
  // Example: 300 becomes AC 02.
  while (value >= 0x80) {
    out->push_back(static_cast<char>(0x80 | (value & 0x7F)));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

void AppendKey(std::string* out, int number, int wire_type) {
  AppendVarint(out, (static_cast<uint64_t>(number) << 3) | static_cast<uint64_t>(wire_type));
}

}  // namespace vrnpb::wire
