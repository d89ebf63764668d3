/*
 * Builds the help screens and the version line as text whose table lines hold a name column and a
 * usage column split by one TAB. AlignTabs then pads each run of such lines so the second column
 * starts at a shared tab stop.
 */
#include "cliapp/help.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace cliapp {
namespace {

constexpr std::size_t kTabWidth = 8;

// Characters, not bytes, decide the width of a column.
std::size_t CountChars(std::string_view text) {
  // UTF-8 continuation bytes (10xxxxxx) are skipped, so a two-byte letter counts as one column.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// A trailing newline adds no empty last line, but an empty line between two newlines is kept.
// Empty text gives no lines.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Aligns lines[begin, end), every one of which holds a TAB.
void AlignBlock(const std::vector<std::string_view>& lines, std::size_t begin, std::size_t end,
                std::string* out) {
  std::size_t widest = 0;
  for (std::size_t i = begin; i < end; ++i) {
    widest = std::max(widest, CountChars(lines[i].substr(0, lines[i].find('\t'))));
  }
  // This is the smallest multiple of 8 greater than widest. For widest 7 it is 8, and for widest 8
  // it is 16.
  std::size_t column = (widest + 1 + kTabWidth - 1) / kTabWidth * kTabWidth;
  for (std::size_t i = begin; i < end; ++i) {
    std::size_t tab = lines[i].find('\t');
    std::size_t count = CountChars(lines[i].substr(0, tab));
    out->append(lines[i].substr(0, tab));
    // Each TAB moves to the next stop, so ceil((column - count) / 8) TABs land on column. For
    // count 2 and column 16 that is 2 TABs, and for count 8 it is 1.
    out->append((column - count + kTabWidth - 1) / kTabWidth, '\t');
    // Only the first TAB is replaced, and any later TABs stay in the text.
    out->append(lines[i].substr(tab + 1));
    out->push_back('\n');
  }
}

std::string Names(const Command& command) {
  std::string names = command.name;
  for (const std::string& alias : command.aliases) names += ", " + alias;
  return names;
}

std::string CommandLines(const App& app) {
  std::string text;
  for (const Command& command : app.commands) {
    // Command lines are indented five spaces, with the name and its aliases joined by ", ".
    text += "     " + Names(command) + "\t" + command.usage + "\n";
  }
  return text;
}

std::string FlagLines(const std::vector<Flag>& flags) {
  std::string text;
  for (const Flag& flag : flags) text += "   " + FlagForm(flag) + "\t" + flag.usage + "\n";
  return text;
}

std::string ArgsUsage(const std::string& args_usage) {
  // An empty args_usage is shown as "[arguments...]".
  return args_usage.empty() ? "[arguments...]" : args_usage;
}

}  // namespace

Flag HelpFlag() { return BoolFlag({"help", "h"}, "show help"); }

Flag VersionFlag() { return BoolFlag({"version", "v"}, "print the version"); }

Command HelpCommand() {
  return Command{"help",      {"h"}, "Shows a list of commands or help for one command",
                 "[command]", {},    nullptr};
}

std::vector<Flag> GlobalFlags(const App& app) {
  std::vector<Flag> flags = app.flags;
  flags.push_back(HelpFlag());
  flags.push_back(VersionFlag());
  return flags;
}

std::string AlignTabs(std::string_view text) {
  std::vector<std::string_view> lines = SplitLines(text);
  std::string out;
  std::size_t i = 0;
  while (i < lines.size()) {
    // A line without a TAB is copied as is, and it ends the block before it, so each block is
    // aligned to its own widest line.
    if (lines[i].find('\t') == std::string_view::npos) {
      out.append(lines[i]);
      out.push_back('\n');
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < lines.size() && lines[end].find('\t') != std::string_view::npos) ++end;
    AlignBlock(lines, i, end, &out);
    i = end;
  }
  return out;
}

std::string AppHelp(const App& app, const std::string& help_name) {
  std::string text = "NAME:\n   " + app.name + " - " + app.usage + "\n\n";
  text +=
      "USAGE:\n   " + help_name + " [global options] command [command options] [arguments...]\n";
  // The "   " lines hold no TAB, so they split sections into separate alignment blocks.
  text += "   \nVERSION:\n   " + app.version + "\n   \n";
  text += "COMMANDS:\n" + CommandLines(app) + "\n";
  text += "GLOBAL OPTIONS:\n" + FlagLines(GlobalFlags(app)) + "   \n";
  return AlignTabs(text);
}

std::string CommandListHelp(const App& app, const std::string& help_name) {
  std::string text = "NAME:\n   " + help_name + " - " + app.usage + "\n\n";
  text += "USAGE:\n   " + help_name + " command [command options] [arguments...]\n\n";
  text += "COMMANDS:\n" + CommandLines(app) + "\n";
  text += "OPTIONS:\n" + FlagLines(GlobalFlags(app)) + "   \n";
  return AlignTabs(text);
}

std::string CommandHelp(const Command& command, const std::string& help_name) {
  std::string full_name = help_name + " " + command.name;
  std::string text = "NAME:\n   " + full_name + " - " + command.usage + "\n\n";
  text += "USAGE:\n   " + full_name;
  // With no flags, the "[command options]" part and the OPTIONS section are left out.
  if (command.flags.empty()) return AlignTabs(text + " " + ArgsUsage(command.args_usage) + "\n");
  text += " [command options] " + ArgsUsage(command.args_usage) + "\n\n";
  text += "OPTIONS:\n" + FlagLines(command.flags) + "   \n";
  return AlignTabs(text);
}

std::string VersionLine(const App& app) { return app.name + " version " + app.version + "\n"; }

}  // namespace cliapp
