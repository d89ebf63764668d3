// A fresh directory for a test's files, removed with everything in it when
// the object goes.
#pragma once

#include <string>

#include "platform/error.h"

namespace testsupport {

class TempDir {
 public:
  TempDir() = default;  // no directory
  // A new directory prefix-XXXXXX under parent; an empty parent is the
  // system's temporary folder.
  static vrn::Result<TempDir> Create(const std::string& prefix, const std::string& parent = "");
  ~TempDir();
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;

  const std::string& path() const { return path_; }
  // The path of name inside the directory.
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  explicit TempDir(std::string path) : path_(std::move(path)) {}
  void Remove();
  std::string path_;
};

}  // namespace testsupport
