/*
 * Converts between bytes and spaced hexadecimal text, and builds the long varied byte run that
 * transfer tests send.
 */
#include "testsupport/bytes.h"

#include <cstdio>

namespace testsupport {

std::string Bytes(std::string_view hex) {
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

std::string Hex(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    char two[4];
    std::snprintf(two, sizeof two, "%02X", b);
    if (!out.empty()) out += ' ';
    out += two;
  }
  return out;
}

std::string BytePattern(std::size_t size) {
  std::string s(size, '\0');
  // Position 0 gives 1 and position 4096 gives 2, since 4096 * 7 is a multiple of 256 and i / 4096
  // adds one.
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 4096 + 1) & 0xFF);
  return s;
}

}  // namespace testsupport
