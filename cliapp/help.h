// The help screens and the version line of an application.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cliapp/app.h"

namespace cliapp {

// The flags and the command that the layer adds to every application.
Flag HelpFlag();
Flag VersionFlag();
Command HelpCommand();
// The application's flags followed by the layer's help and version flags.
std::vector<Flag> GlobalFlags(const App& app);

// Aligns the second column of each block of consecutive lines holding a TAB:
// it starts at the first multiple of 8 past the longest first column, reached
// with TABs (tab stops every 8 columns).
std::string AlignTabs(std::string_view text);

// help_name is the last element of the program path. The screens list
// app.commands and app.flags as given, with the layer's help and version
// flags after the global flags.
std::string AppHelp(const App& app, const std::string& help_name);
std::string CommandListHelp(const App& app, const std::string& help_name);
// The help of one command, whose help name is help_name, a blank and its name.
std::string CommandHelp(const Command& command, const std::string& help_name);
std::string VersionLine(const App& app);

}  // namespace cliapp
