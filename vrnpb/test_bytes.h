// Byte helpers for the codec tests: cases are written as hexadecimal text
// ("08 01 10 07") the way the wire bytes are usually read.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vrnpb::testing {

inline std::string Bytes(std::string_view hex) {
  std::string out;
  std::string digits;
  for (char c : hex) {
    if (c == ' ') continue;
    digits += c;
    if (digits.size() == 2) {
      out += static_cast<char>(std::stoi(digits, nullptr, 16));
      digits.clear();
    }
  }
  return out;
}

inline std::string Hex(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    char two[4];
    std::snprintf(two, sizeof two, "%02X", b);
    if (!out.empty()) out += ' ';
    out += two;
  }
  return out;
}

}  // namespace vrnpb::testing
