#include "platform/process_text.h"

#include <algorithm>
#include <cctype>

#include "unicode/quote.h"

namespace vrn {

std::string ExitStatusText(long long code) { return "exit status " + std::to_string(code); }

std::string NotAtPathText(std::string_view path) {
  return "exec: " + QuoteLiteral(path) + ": file does not exist";
}

std::string QuoteWindowsArg(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(arg);
  }
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

std::string WindowsCommandLine(std::string_view program, const std::vector<std::string>& args) {
  // The runtime reads the program name up to the closing quote with no
  // backslash escapes, and a Windows path holds no quote.
  std::string line = "\"" + std::string(program) + "\"";
  for (const std::string& arg : args) line += " " + QuoteWindowsArg(arg);
  return line;
}

bool PassedToChild(std::string_view entry, bool names_ignore_case) {
  constexpr std::string_view kOwnPrefix = "VRNCLI_";
  if (entry.size() < kOwnPrefix.size()) return true;
  auto same = [names_ignore_case](char own, char c) {
    if (!names_ignore_case) return own == c;
    return own == std::toupper(static_cast<unsigned char>(c));
  };
  return !std::equal(kOwnPrefix.begin(), kOwnPrefix.end(), entry.begin(), same);
}

}  // namespace vrn
