// The process's own environment variables, as UTF-8 on every platform.
#pragma once

#include <optional>
#include <string>

namespace vrn {

// The variable's value; nothing when it is unset (set but empty is "").
// Windows keeps the environment in UTF-16: the value is converted from there,
// not through the ANSI code page, so that it matches text typed at a prompt.
std::optional<std::string> EnvironmentValue(const char* name);

}  // namespace vrn
