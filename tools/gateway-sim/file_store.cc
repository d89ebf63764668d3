/*
 * Implements two file stores: one keeps files in a map in memory, the other keeps each file as a
 * regular file in a directory under an escaped name. Writers stage content and make it visible
 * only on Commit, the memory writer by buffering and the directory writer through a partial file
 * renamed into place. Get and Put are built on each store's Read and Create, and MakeFileStore
 * picks the store by whether a directory is given.
 */
#include "tools/gateway-sim/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/gateway-sim/gateway_sim.h"

namespace gatewaysim {
namespace {

bool IsPlain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

vrn::Error SystemError(const std::string& what, const std::string& path) {
  return vrn::Error::New(what + " " + path + ": " + std::strerror(errno));
}

// Buffers everything appended and moves it into the store's map on Commit; it holds a raw pointer
// to that map, so the store must outlive the writer.
class MemoryFileWriter : public FileWriter {
 public:
  MemoryFileWriter(std::map<std::string, std::string>* files, std::string name)
      : files_(files), name_(std::move(name)) {}
  vrn::Error Append(std::string_view data) override {
    data_.append(data);
    return {};
  }
  vrn::Error Commit() override {
    (*files_)[name_] = std::move(data_);
    return {};
  }

 private:
  std::map<std::string, std::string>* files_;
  std::string name_;
  std::string data_;
};

class DirFileWriter : public FileWriter {
 public:
  DirFileWriter(std::string partial, std::string path)
      : partial_(std::move(partial)), path_(std::move(path)) {
    // O_TRUNC discards a partial file left by an earlier writer of the same name; an open failure
    // is kept and returned by every later Append and Commit.
    fd_ = open(partial_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) open_error_ = SystemError("open", partial_);
  }
  ~DirFileWriter() override {
    if (fd_ >= 0) close(fd_);
    if (!committed_) unlink(partial_.c_str());
  }
  DirFileWriter(const DirFileWriter&) = delete;
  DirFileWriter& operator=(const DirFileWriter&) = delete;

  vrn::Error Append(std::string_view data) override {
    if (fd_ < 0) return open_error_;
    // write may take fewer bytes than given or be interrupted, so the loop resumes from what was
    // written.
    while (!data.empty()) {
      ssize_t n = write(fd_, data.data(), data.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return SystemError("write", partial_);
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }
  vrn::Error Commit() override {
    if (fd_ < 0) return open_error_;
    int fd = fd_;
    // fd_ is cleared before close so the destructor never closes the descriptor again; on a close
    // or rename failure committed_ stays false and the destructor removes the partial file.
    fd_ = -1;
    if (close(fd) != 0) return SystemError("close", partial_);
    if (rename(partial_.c_str(), path_.c_str()) != 0) return SystemError("rename", partial_);
    committed_ = true;
    return {};
  }

 private:
  std::string partial_;
  std::string path_;
  int fd_ = -1;
  vrn::Error open_error_;
  bool committed_ = false;
};

}  // namespace

std::string FileNameOnDisk(const std::string& name) {
  // No non-empty name maps to "%", since every escape is a percent sign and two hex digits; for
  // example "a/b" becomes "a%2Fb" and ".." becomes "%2E.".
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

std::optional<std::string> FileStore::Get(const std::string& name) const {
  std::optional<FileBlock> whole = Read(name, 0, SIZE_MAX);
  if (!whole) return std::nullopt;
  return std::move(whole->data);
}

vrn::Error FileStore::Put(const std::string& name, const std::string& data) {
  std::unique_ptr<FileWriter> file = Create(name);
  if (auto err = file->Append(data)) return err;
  return file->Commit();
}

std::optional<FileBlock> MemoryFileStore::Read(const std::string& name, std::uint64_t offset,
                                               std::size_t n) const {
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  const std::string& data = it->second;
  // An offset at or past the end gives empty data with the real size; substr shortens n to what
  // remains, so a 10-byte file read at offset 4 for 100 bytes gives 6 bytes.
  if (offset >= data.size()) return FileBlock{{}, data.size()};
  return FileBlock{data.substr(offset, n), data.size()};
}

std::unique_ptr<FileWriter> MemoryFileStore::Create(const std::string& name) {
  return std::make_unique<MemoryFileWriter>(&files_, name);
}

std::string DirFileStore::PathOf(const std::string& name) const {
  return dir_ + "/" + FileNameOnDisk(name);
}

std::optional<FileBlock> DirFileStore::Read(const std::string& name, std::uint64_t offset,
                                            std::size_t n) const {
  int fd = open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<FileBlock> block;
  // A path that is not a regular file, such as a directory, is reported as absent; the read stops
  // early if the file ends sooner than its size said, and data is cut to what was read.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    block = FileBlock{{}, static_cast<std::uint64_t>(st.st_size)};
    if (offset < block->size) block->data.resize(std::min<std::uint64_t>(n, block->size - offset));
    std::size_t got = 0;
    while (got < block->data.size()) {
      ssize_t r = pread(fd, block->data.data() + got, block->data.size() - got,
                        static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    block->data.resize(got);
  }
  close(fd);
  return block;
}

std::unique_ptr<FileWriter> DirFileStore::Create(const std::string& name) {
  std::string on_disk = FileNameOnDisk(name);
  return std::make_unique<DirFileWriter>(dir_ + "/.partial-" + on_disk, dir_ + "/" + on_disk);
}

std::unique_ptr<FileStore> MakeFileStore(const std::string& dir) {
  if (dir.empty()) return std::make_unique<MemoryFileStore>();
  return std::make_unique<DirFileStore>(dir);
}

}  // namespace gatewaysim
