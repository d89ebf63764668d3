// Bytes for tests: written and shown as hexadecimal text ("08 01 10 07"), the
// way wire bytes are usually read, and long runs of varied bytes for
// transfers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace testsupport {

// The bytes that hex spells as pairs of hexadecimal digits, in either case;
// blanks between the pairs are skipped.
std::string Bytes(std::string_view hex);

// bytes as pairs of upper-case hexadecimal digits separated by blanks.
std::string Hex(std::string_view bytes);

// size bytes in which every 256 hold every byte value (the frame flag and
// escape among them), shifted after every 4096 so that a lost or reordered
// stretch shows. Below 1 MiB the byte that starts a 2048-byte block is never
// 0, so that a short last block cannot pass for its zero padding.
std::string BytePattern(std::size_t size);

}  // namespace testsupport
