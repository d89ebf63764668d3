// Where the simulated gateway keeps its files: in memory, or in a directory.
// Transfers go one block at a time, so that a directory store never holds a
// whole file in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace gatewaysim {

// Part of a stored file, and the whole file's size.
struct FileBlock {
  std::string data;
  std::uint64_t size = 0;
};

// A file being written. It joins the store, replacing any file of its name,
// only on Commit; dropped uncommitted, it leaves the store as it was.
class FileWriter {
 public:
  virtual ~FileWriter() = default;
  virtual vrn::Error Append(std::string_view data) = 0;
  virtual vrn::Error Commit() = 0;
};

class FileStore {
 public:
  virtual ~FileStore() = default;
  // Up to n bytes from offset (none past the end), or unset when the store
  // does not hold the file.
  virtual std::optional<FileBlock> Read(const std::string& name, std::uint64_t offset,
                                        std::size_t n) const = 0;
  virtual std::unique_ptr<FileWriter> Create(const std::string& name) = 0;

  // The file's content, or unset when the store does not hold it.
  std::optional<std::string> Get(const std::string& name) const;
  vrn::Error Put(const std::string& name, const std::string& data);
};

// Files in memory; any name is valid.
class MemoryFileStore : public FileStore {
 public:
  std::optional<FileBlock> Read(const std::string& name, std::uint64_t offset,
                                std::size_t n) const override;
  std::unique_ptr<FileWriter> Create(const std::string& name) override;

 private:
  std::map<std::string, std::string> files_;
};

// Files in dir, each under FileNameOnDisk of its name. A file being written
// lives beside them under a name that begins with a dot, which no stored
// file's name does, and is renamed into place on Commit.
class DirFileStore : public FileStore {
 public:
  explicit DirFileStore(std::string dir) : dir_(std::move(dir)) {}
  std::optional<FileBlock> Read(const std::string& name, std::uint64_t offset,
                                std::size_t n) const override;
  std::unique_ptr<FileWriter> Create(const std::string& name) override;

 private:
  std::string PathOf(const std::string& name) const;
  std::string dir_;
};

std::unique_ptr<FileStore> MakeFileStore(const std::string& dir);

}  // namespace gatewaysim
