// The byte stuffing of gateway frames, shared by the transport and the
// gateway simulator. A frame is a stuffed body ended by one 0x7E.
#pragma once

#include <string>
#include <string_view>

namespace vrnusb {

inline constexpr unsigned char kFrameEnd = 0x7E;
inline constexpr unsigned char kFrameEscape = 0x7D;

// body with 0x7E sent as 7D 5E and 0x7D as 7D 5D, then the end flag.
std::string StuffFrame(std::string_view body);

// Undoes the stuffing one byte at a time. Any byte after 0x7D is restored by
// adding 0x20; the end flag wins over a pending escape.
class FrameUnstuffer {
 public:
  // Takes one byte; true when it was the end flag and body() is complete.
  bool Push(unsigned char byte);
  const std::string& body() const { return body_; }

 private:
  std::string body_;
  bool escape_ = false;
};

}  // namespace vrnusb
