/*
 * Gives getenv's bytes as they are, with no conversion.
 */
#include <cstdlib>

#include "platform/environment.h"

namespace vrn {

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace vrn
