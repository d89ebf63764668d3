#include "tools/gateway-sim/file_store.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/gateway-sim/gateway_sim.h"

namespace gatewaysim {
namespace {

bool IsPlain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

}  // namespace

std::string FileNameOnDisk(const std::string& name) {
  if (name.empty()) return "%";
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    // A leading dot would allow "." and ".." and hide the file.
    if (IsPlain(c) && !(i == 0 && c == '.')) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += hex;
  }
  return out;
}

std::optional<std::string> MemoryFileStore::Get(const std::string& name) const {
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

vrn::Error MemoryFileStore::Put(const std::string& name, const std::string& data) {
  files_[name] = data;
  return {};
}

std::string DirFileStore::PathOf(const std::string& name) const {
  return dir_ + "/" + FileNameOnDisk(name);
}

std::optional<std::string> DirFileStore::Get(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

vrn::Error DirFileStore::Put(const std::string& name, const std::string& data) {
  std::string path = PathOf(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  if (!out) return vrn::Error::New("cannot write " + path);
  return {};
}

std::unique_ptr<FileStore> MakeFileStore(const std::string& dir) {
  if (dir.empty()) return std::make_unique<MemoryFileStore>();
  return std::make_unique<DirFileStore>(dir);
}

}  // namespace gatewaysim
