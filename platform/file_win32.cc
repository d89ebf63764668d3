#include <windows.h>

#include <string>

#include "platform/file.h"
#include "platform/win32_text.h"

namespace vrn {

struct NativeFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
};

namespace {

Error OsError(const char* op, const std::string& path, DWORD code) {
  return Error::New(std::string(op) + " " + path + ": " + SystemMessage(code));
}

Error CloseNative(NativeFile& native, const std::string& path) {
  if (native.handle == INVALID_HANDLE_VALUE) return {};
  HANDLE h = native.handle;
  native.handle = INVALID_HANDLE_VALUE;
  if (!CloseHandle(h)) return OsError("close", path, GetLastError());
  return {};
}

Result<HANDLE> OpenHandle(const std::string& path, DWORD access, DWORD disposition) {
  std::wstring wide = Widen(path);
  HANDLE h = CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {h, OsError("open", path, GetLastError())};
  return {h, {}};
}

DWORD Chunk(std::size_t len) { return len > 0x40000000 ? 0x40000000 : static_cast<DWORD>(len); }

}  // namespace

InputFile::InputFile(std::string path, std::unique_ptr<NativeFile> native)
    : path_(std::move(path)), native_(std::move(native)) {}

InputFile::~InputFile() { (void)Close(); }

Error InputFile::Close() { return CloseNative(*native_, path_); }

Result<std::size_t> InputFile::Read(char* buf, std::size_t len) {
  DWORD got = 0;
  if (!ReadFile(native_->handle, buf, Chunk(len), &got, nullptr)) {
    DWORD code = GetLastError();
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return {0, {}};
    return {0, OsError("read", path_, code)};
  }
  return {got, {}};
}

OutputFile::OutputFile(std::string path, std::unique_ptr<NativeFile> native)
    : path_(std::move(path)), native_(std::move(native)) {}

OutputFile::~OutputFile() { (void)Close(); }

Error OutputFile::Close() { return CloseNative(*native_, path_); }

Error OutputFile::Write(std::string_view data) {
  while (!data.empty()) {
    DWORD done = 0;
    if (!WriteFile(native_->handle, data.data(), Chunk(data.size()), &done, nullptr))
      return OsError("write", path_, GetLastError());
    if (done == 0) return OsError("write", path_, ERROR_WRITE_FAULT);
    data.remove_prefix(done);
  }
  return {};
}

Result<std::unique_ptr<InputFile>> OpenForReading(const std::string& path) {
  auto [h, err] = OpenHandle(path, GENERIC_READ, OPEN_EXISTING);
  if (err) return {nullptr, err};
  auto native = std::make_unique<NativeFile>();
  native->handle = h;
  return {std::unique_ptr<InputFile>(new InputFile(path, std::move(native))), {}};
}

Result<std::unique_ptr<OutputFile>> CreateForWriting(const std::string& path) {
  auto [h, err] = OpenHandle(path, GENERIC_WRITE, CREATE_ALWAYS);
  if (err) return {nullptr, err};
  auto native = std::make_unique<NativeFile>();
  native->handle = h;
  return {std::unique_ptr<OutputFile>(new OutputFile(path, std::move(native))), {}};
}

Result<std::uint64_t> FileSize(const std::string& path) {
  auto [h, err] = OpenHandle(path, GENERIC_READ, OPEN_EXISTING);
  if (err) return {0, err};
  LARGE_INTEGER size;
  BOOL ok = GetFileSizeEx(h, &size);
  DWORD code = GetLastError();
  CloseHandle(h);
  if (!ok) return {0, OsError("stat", path, code)};
  return {static_cast<std::uint64_t>(size.QuadPart), {}};
}

}  // namespace vrn
