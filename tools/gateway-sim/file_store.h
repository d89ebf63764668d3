// Where the simulated gateway keeps its files: in memory, or in a directory.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/error.h"

namespace gatewaysim {

class FileStore {
 public:
  virtual ~FileStore() = default;
  // The file's content, or unset when the store does not hold it.
  virtual std::optional<std::string> Get(const std::string& name) const = 0;
  virtual vrn::Error Put(const std::string& name, const std::string& data) = 0;
};

// Files in memory; any name is valid.
class MemoryFileStore : public FileStore {
 public:
  std::optional<std::string> Get(const std::string& name) const override;
  vrn::Error Put(const std::string& name, const std::string& data) override;

 private:
  std::map<std::string, std::string> files_;
};

// Files in dir, each under FileNameOnDisk of its name.
class DirFileStore : public FileStore {
 public:
  explicit DirFileStore(std::string dir) : dir_(std::move(dir)) {}
  std::optional<std::string> Get(const std::string& name) const override;
  vrn::Error Put(const std::string& name, const std::string& data) override;

 private:
  std::string PathOf(const std::string& name) const;
  std::string dir_;
};

std::unique_ptr<FileStore> MakeFileStore(const std::string& dir);

}  // namespace gatewaysim
