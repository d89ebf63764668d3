/*
 * Writes the bytes to a C stream and flushes at once; a short write or a failed flush becomes an
 * error carrying errno's text.
 */
#include "vrncli/console.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace vrncli {

vrn::Error StreamWriter::Write(std::string_view data) {
  if (std::fwrite(data.data(), 1, data.size(), stream_) != data.size() ||
      std::fflush(stream_) != 0) {
    return vrn::Error::New(std::string("write: ") + std::strerror(errno));
  }
  return {};
}

}  // namespace vrncli
