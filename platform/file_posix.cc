/*
 * POSIX half of the native file layer. A NativeFile holds one descriptor, or -1 once closed;
 * OpenNative fills it, CloseNative releases it, and InputFile::Read and OutputFile::Write use it.
 * Each system call interrupted by a signal (EINTR) is retried. Every other failure becomes an
 * Error naming the operation, the path and strerror's message.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/file.h"
#include "platform/file_native.h"

namespace vrn {

struct NativeFile {
  int fd = -1;
};

namespace {

// Builds "OP PATH: message". The code is passed in because errno may change before this reads it.
Error OsError(const char* op, const std::string& path, int code) {
  return Error::New(std::string(op) + " " + path + ": " + std::strerror(code));
}

Result<int> OpenFd(const std::string& path, int flags) {
  for (;;) {
    // O_CLOEXEC keeps the descriptor out of programs this process starts. The mode 0666 applies
    // only when O_CREAT creates the file, and the umask narrows it.
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0) return {fd, {}};
    if (errno != EINTR) return {-1, OsError("open", path, errno)};
  }
}

}  // namespace

void NativeFileDeleter::operator()(NativeFile* native) const { delete native; }

Result<NativeFilePtr> OpenNative(const std::string& path, FileAccess access) {
  int flags = access == FileAccess::kRead ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
  auto [fd, err] = OpenFd(path, flags);
  if (err) return {nullptr, err};
  return {NativeFilePtr(new NativeFile{fd}), {}};
}

Error CloseNative(NativeFile& native, const std::string& path) {
  if (native.fd < 0) return {};
  int fd = native.fd;
  // Setting fd to -1 before close means a second call, or a later Read or Write, sees a closed
  // file. An EINTR from close is neither reported nor retried.
  native.fd = -1;
  if (close(fd) != 0 && errno != EINTR) return OsError("close", path, errno);
  return {};
}

Result<std::size_t> InputFile::Read(char* buf, std::size_t len) {
  // A closed file fails with EBADF instead of passing -1 to read. A result of 0 bytes means end of
  // file.
  if (native_->fd < 0) return {0, OsError("read", path_, EBADF)};
  for (;;) {
    ssize_t n = read(native_->fd, buf, len);
    if (n >= 0) return {static_cast<std::size_t>(n), {}};
    if (errno != EINTR) return {0, OsError("read", path_, errno)};
  }
}

Error OutputFile::Write(std::string_view data) {
  if (native_->fd < 0) return OsError("write", path_, EBADF);
  while (!data.empty()) {
    ssize_t n = write(native_->fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return OsError("write", path_, errno);
    // write may take fewer bytes than asked, so the loop sends the rest until data is empty.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<std::uint64_t> FileSize(const std::string& path) {
  // Without O_NONBLOCK a FIFO whose writer has gone would hold the open
  // forever; a terminal must not become the controlling one.
  auto [fd, err] = OpenFd(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (err) return {0, err};
  struct stat st {};
  int rc = fstat(fd, &st);
  // errno is saved before close, which may overwrite it.
  int code = errno;
  close(fd);
  if (rc != 0) return {0, OsError("stat", path, code)};
  return {static_cast<std::uint64_t>(st.st_size), {}};
}

}  // namespace vrn
