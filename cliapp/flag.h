// Flags of one command-line level: their forms, parsing and the two-forms test.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cliapp {

struct Flag {
  enum class Kind { kBool, kString };
  Kind kind = Kind::kBool;
  std::vector<std::string> names;  // declaration order, long name first
  std::string usage;
};

Flag BoolFlag(std::vector<std::string> names, std::string usage);
Flag StringFlag(std::vector<std::string> names, std::string usage);

// The flag as the help lists show it, e.g. "--json, -j" or "-f value".
std::string FlagForm(const Flag& flag);

// The flags of one level and what one parse of them found.
class FlagSet {
 public:
  explicit FlagSet(std::vector<Flag> flags);

  // Parses args left to right up to the first positional argument. Returns
  // false on a usage error; the names given before it stay recorded.
  [[nodiscard]] bool Parse(const std::vector<std::string>& args);

  // "Cannot use two forms of the same flag: " with the later-declared and the
  // first-declared name of the first flag given under two names; empty when
  // there is none.
  std::string TwoFormsReport() const;

  // Values by any name of the flag; false or empty for an unknown name.
  bool Bool(std::string_view name) const;
  std::string String(std::string_view name) const;

  const std::vector<std::string>& positional() const { return positional_; }

 private:
  struct Value {
    bool on = false;
    std::string text;
    std::vector<bool> given;  // per name, in declaration order
  };
  // Index of the flag that has name, or -1.
  int Find(std::string_view name, std::size_t* name_index) const;
  // Parses args[*i] (and the value argument of a string flag).
  bool ParseOne(const std::vector<std::string>& args, std::size_t* i);
  bool Assign(std::size_t flag, bool has_value, const std::string& value,
              const std::vector<std::string>& args, std::size_t* i);

  std::vector<Flag> flags_;
  std::vector<Value> values_;
  std::vector<std::string> positional_;
};

// Command-level arguments put in parse order, so that flags may follow
// positional arguments: the flags up to "--", then the arguments before the
// first flag, then "--" and what follows it.
std::vector<std::string> ReorderCommandArgs(const std::vector<std::string>& args);

}  // namespace cliapp
