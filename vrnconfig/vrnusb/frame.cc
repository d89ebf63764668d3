/*
 * Turns a body into a wire frame and back. StuffFrame escapes the two reserved bytes and appends
 * the end flag. FrameUnstuffer takes received bytes one at a time and reports when the flag closes
 * the body.
 */
#include "vrnconfig/vrnusb/frame.h"

namespace vrnusb {

std::string StuffFrame(std::string_view body) {
  std::string out;
  // The reserve is only a first size; each escaped byte takes two places, and the string grows
  // past the reserve when needed.
  out.reserve(body.size() + body.size() / 64 + 1);
  for (char c : body) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == kFrameEnd || byte == kFrameEscape) {
      out.push_back(static_cast<char>(kFrameEscape));
      out.push_back(static_cast<char>(byte ^ 0x20));
    } else {
      out.push_back(c);
    }
  }
  out.push_back(static_cast<char>(kFrameEnd));
  return out;
}

bool FrameUnstuffer::Push(unsigned char byte) {
  if (byte == kFrameEnd) {
    // Clearing a pending escape here lets the flag always end the frame, even right after 0x7D.
    escape_ = false;
    return true;
  }
  if (byte == kFrameEscape) {
    escape_ = true;
    return false;
  }
  if (escape_) {
    // Adds with wrap-around: 0x5E gives 0x7E, and 0xE0 gives 0x00.
    byte = static_cast<unsigned char>(byte + 0x20);
    escape_ = false;
  }
  body_.push_back(static_cast<char>(byte));
  return false;
}

}  // namespace vrnusb
