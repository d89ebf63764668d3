#include "vrncli/base_name.h"

namespace vrncli {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the network share prefix at the start of path, or 0: two
// separators, a server name, one separator and a share name; neither name may
// begin with '.', and the server name may not begin with a separator.
std::size_t SharePrefixLength(std::string_view path) {
  if (path.size() < 5 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return 0;
  if (IsSeparator(path[2]) || path[2] == '.') return 0;
  std::size_t i = 3;
  while (i < path.size() && !IsSeparator(path[i])) ++i;
  // path[i] is the separator after the server name; the share starts after it.
  if (i + 1 >= path.size() || IsSeparator(path[i + 1]) || path[i + 1] == '.') return 0;
  std::size_t end = i + 1;
  while (end < path.size() && !IsSeparator(path[end])) ++end;
  return end;
}

std::size_t VolumeNameLength(std::string_view path) {
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') return 2;
  return SharePrefixLength(path);
}

}  // namespace

std::string BaseName(std::string_view path) {
  if (path.empty()) return ".";
  while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
  path.remove_prefix(VolumeNameLength(path));
  std::size_t last = path.find_last_of("\\/");
  if (last != std::string_view::npos) path.remove_prefix(last + 1);
  if (path.empty()) return "\\";
  return std::string(path);
}

}  // namespace vrncli
