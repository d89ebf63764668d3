/*
 * Parses flags for the cliapp layer. A FlagSet takes flag arguments from the front until the first
 * positional or a "--", and keeps the rest as positionals. Each flag keeps one value, where the
 * last assignment wins, plus a per-name record of which names appeared; TwoFormsReport uses that
 * record. ReorderCommandArgs moves command flags that follow positionals to the front before
 * Parse.
 */
#include "cliapp/flag.h"

#include <utility>

namespace cliapp {
namespace {

bool IsFlagArgument(const std::string& arg) {
  // A lone "-" and the terminator "--" count as positionals.
  return arg.size() > 1 && arg[0] == '-' && arg != "--";
}

// The values a boolean flag accepts after "=", as true or false.
bool ParseBoolWord(const std::string& word, bool* value) {
  static const char* const kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static const char* const kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  for (const char* w : kTrue) {
    if (word == w) {
      *value = true;
      return true;
    }
  }
  for (const char* w : kFalse) {
    if (word == w) {
      *value = false;
      return true;
    }
  }
  return false;
}

}  // namespace

Flag BoolFlag(std::vector<std::string> names, std::string usage) {
  return Flag{Flag::Kind::kBool, std::move(names), std::move(usage)};
}

Flag StringFlag(std::vector<std::string> names, std::string usage) {
  return Flag{Flag::Kind::kString, std::move(names), std::move(usage)};
}

std::string FlagForm(const Flag& flag) {
  std::string form;
  for (const std::string& name : flag.names) {
    if (!form.empty()) form += ", ";
    // One-letter names take one dash and longer ones two, and string flags add " value" to each
    // name, as in "--config value, -c value".
    form += name.size() == 1 ? "-" : "--";
    form += name;
    if (flag.kind == Flag::Kind::kString) form += " value";
  }
  return form;
}

FlagSet::FlagSet(std::vector<Flag> flags) : flags_(std::move(flags)) {
  for (const Flag& flag : flags_) {
    values_.push_back(Value{false, "", std::vector<bool>(flag.names.size(), false)});
  }
}

bool FlagSet::Parse(const std::vector<std::string>& args) {
  std::size_t i = 0;
  while (i < args.size()) {
    // The terminator is consumed, and everything after it is positional, even flag-like text.
    if (args[i] == "--") {
      ++i;
      break;
    }
    if (!IsFlagArgument(args[i])) break;
    if (!ParseOne(args, &i)) return false;
  }
  positional_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return true;
}

bool FlagSet::ParseOne(const std::vector<std::string>& args, std::size_t* i) {
  const std::string& arg = args[*i];
  ++*i;
  // One or two dashes are stripped, so "-json" and "--j" both work. arg[1] exists because
  // IsFlagArgument requires at least two characters.
  std::string body = arg.substr(arg[1] == '-' ? 2 : 1);
  if (body.empty() || body[0] == '-' || body[0] == '=') return false;
  // Splits at the first "=", so "-f=a=b" sets "a=b" and "-f=" sets an empty value.
  std::size_t eq = body.find('=');
  bool has_value = eq != std::string::npos;
  std::string name = has_value ? body.substr(0, eq) : body;
  std::string value = has_value ? body.substr(eq + 1) : "";
  std::size_t name_index = 0;
  int flag = Find(name, &name_index);
  if (flag < 0) return false;
  if (!Assign(static_cast<std::size_t>(flag), has_value, value, args, i)) return false;
  // Only a name whose assignment succeeded is marked as given, and repeating the same name is not
  // two forms.
  values_[static_cast<std::size_t>(flag)].given[name_index] = true;
  return true;
}

bool FlagSet::Assign(std::size_t flag, bool has_value, const std::string& value,
                     const std::vector<std::string>& args, std::size_t* i) {
  Value& v = values_[flag];
  if (flags_[flag].kind == Flag::Kind::kBool) {
    if (has_value) return ParseBoolWord(value, &v.on);
    v.on = true;
    return true;
  }
  if (has_value) {
    v.text = value;
    return true;
  }
  // Without "=", a string flag takes the next argument whatever it looks like, so "-f -x" sets
  // "-x". It fails only when no argument is left.
  if (*i >= args.size()) return false;
  v.text = args[(*i)++];
  return true;
}

int FlagSet::Find(std::string_view name, std::size_t* name_index) const {
  for (std::size_t f = 0; f < flags_.size(); ++f) {
    for (std::size_t n = 0; n < flags_[f].names.size(); ++n) {
      if (flags_[f].names[n] == name) {
        *name_index = n;
        return static_cast<int>(f);
      }
    }
  }
  return -1;
}

std::string FlagSet::TwoFormsReport() const {
  for (std::size_t f = 0; f < flags_.size(); ++f) {
    const std::string* first = nullptr;
    for (std::size_t n = 0; n < flags_[f].names.size(); ++n) {
      if (!values_[f].given[n]) continue;
      if (first != nullptr) {
        // Pairs the later-declared name with the earliest given one, so for {"debug","d"} both "-d
        // --debug" and "--debug -d" report "d debug".
        return "Cannot use two forms of the same flag: " + flags_[f].names[n] + " " + *first;
      }
      first = &flags_[f].names[n];
    }
  }
  return "";
}

bool FlagSet::Bool(std::string_view name) const {
  std::size_t n = 0;
  int f = Find(name, &n);
  // An unknown name reads as false here and as empty in String.
  return f >= 0 && values_[static_cast<std::size_t>(f)].on;
}

std::string FlagSet::String(std::string_view name) const {
  std::size_t n = 0;
  int f = Find(name, &n);
  return f >= 0 ? values_[static_cast<std::size_t>(f)].text : "";
}

std::vector<std::string> ReorderCommandArgs(const std::vector<std::string>& args) {
  std::size_t end = args.size();  // the terminator, or the end
  std::size_t first_flag = args.size();
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") {
      end = i;
      break;
    }
    if (first_flag == args.size() && IsFlagArgument(args[i])) first_flag = i;
  }
  if (first_flag == args.size()) return args;
  auto at = [&](std::size_t i) { return args.begin() + static_cast<std::ptrdiff_t>(i); };
  // From the first flag up to the terminator comes first, then the leading positionals, then the
  // terminator and its tail. For example, ["a","-j","b"] becomes ["-j","b","a"].
  std::vector<std::string> ordered(at(first_flag), at(end));
  ordered.insert(ordered.end(), args.begin(), at(first_flag));
  ordered.insert(ordered.end(), at(end), args.end());
  return ordered;
}

}  // namespace cliapp
