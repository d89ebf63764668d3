// The client's certificate-command key, the value of GENCERT.magicKey and
// SIGNCERT.magicKey: one unsigned 32-bit number, fixed when the program is
// built. Its text form is decimal, or hexadecimal after "0x".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vrnusb {

// The key written as text, or nullopt when text is not an unsigned 32-bit
// number in that form (no sign, no blanks, nothing after the digits).
// constexpr, so that the build checks its own key when it compiles it.
constexpr std::optional<std::uint32_t> ParseCertKey(std::string_view text) {
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    unsigned digit = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                     : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                     : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                            : 16;
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace vrnusb
