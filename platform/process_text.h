// The portable pieces of process start: the failure texts that messages
// quote, the Windows command-line quoting and the children's environment. Kept apart from the OS
// calls so that they are tested on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vrn {

// "exit status N" for a child that ended with the non-zero status N.
std::string ExitStatusText(long long code);

// The failure text for a program that is not at its path, which it quotes
// as a string literal (unicode/quote.h).
std::string NotAtPathText(std::string_view path);

// One argument quoted so that the Microsoft C runtime's parser gives it back
// unchanged: left alone when it needs no quotes, otherwise enclosed in quotes
// with 2n+1 backslashes before an inner quote and 2n before the closing one.
std::string QuoteWindowsArg(std::string_view arg);

// The command line of a Windows child: the program in quotes, then each
// argument quoted as above, separated by single blanks.
std::string WindowsCommandLine(std::string_view program, const std::vector<std::string>& args);

// Whether the environment entry (NAME=value) goes on to a child. The
// program's own settings, every name that begins with VRNCLI_, never do: a
// child has no use for them, and one of them is the card's PIN. Windows
// compares names ignoring case, as it does for its own lookups.
bool PassedToChild(std::string_view entry, bool names_ignore_case);

}  // namespace vrn
