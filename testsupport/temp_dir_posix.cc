/*
 * Creates a uniquely named directory with mkdtemp, under the system's temporary folder when parent
 * is empty, and removes its whole tree when the object goes. A move leaves the source's path
 * empty, so only one object removes a given directory, and an empty path makes Remove do nothing.
 */
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "testsupport/temp_dir.h"

namespace testsupport {

vrn::Result<TempDir> TempDir::Create(const std::string& prefix, const std::string& parent) {
  std::string base = parent;
  if (base.empty()) {
    std::error_code err;
    base = std::filesystem::temp_directory_path(err).string();
    if (err) return {{}, vrn::Error::New("temporary folder: " + err.message())};
  }
  // mkdtemp replaces the six X's in place, so path is a mutable copy and templ keeps the pattern
  // for the message, as in "mkdtemp /nonexistent/x-XXXXXX: No such file or directory".
  const std::string templ = base + "/" + prefix + "-XXXXXX";
  std::string path = templ;
  if (mkdtemp(path.data()) == nullptr) {
    return {{}, vrn::Error::New("mkdtemp " + templ + ": " + std::strerror(errno))};
  }
  return {TempDir(path), {}};
}

TempDir::~TempDir() { Remove(); }

// A moved-from string's contents are unspecified, so clearing it makes the source's destructor a
// no-op.
TempDir::TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  if (this != &other) {
    // The directory this object already holds is removed before it takes the other's.
    Remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

void TempDir::Remove() {
  if (path_.empty()) return;
  std::error_code ignored;  // what cannot be removed stays in the temporary folder
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

}  // namespace testsupport
