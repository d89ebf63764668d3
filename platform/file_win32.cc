/*
 * Windows half of the native file layer. A NativeFile holds one HANDLE, or INVALID_HANDLE_VALUE
 * once closed. Paths are widened for CreateFileW, and failures become "OP PATH: message" using
 * SystemMessage of the GetLastError code. Read and Write give the system at most 2^30 bytes per
 * call, because its lengths are DWORDs.
 */
#include <windows.h>

#include <string>

#include "platform/file.h"
#include "platform/file_native.h"
#include "platform/win32_text.h"

namespace vrn {

struct NativeFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
};

namespace {

Error OsError(const char* op, const std::string& path, DWORD code) {
  return Error::New(std::string(op) + " " + path + ": " + SystemMessage(code));
}

Result<HANDLE> OpenHandle(const std::string& path, DWORD access, DWORD disposition) {
  std::wstring wide = Widen(path);
  // Sharing for both read and write lets other openers use the file while this handle is open.
  HANDLE h = CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {h, OsError("open", path, GetLastError())};
  return {h, {}};
}

// Caps a length at 2^30 bytes for one call. For example, a 3 GiB request asks for 1 GiB, and the
// Write loop or the caller's next Read takes the rest.
DWORD Chunk(std::size_t len) { return len > 0x40000000 ? 0x40000000 : static_cast<DWORD>(len); }

}  // namespace

void NativeFileDeleter::operator()(NativeFile* native) const { delete native; }

Result<NativeFilePtr> OpenNative(const std::string& path, FileAccess access) {
  bool read = access == FileAccess::kRead;
  auto [h, err] =
      OpenHandle(path, read ? GENERIC_READ : GENERIC_WRITE, read ? OPEN_EXISTING : CREATE_ALWAYS);
  if (err) return {nullptr, err};
  return {NativeFilePtr(new NativeFile{h}), {}};
}

Error CloseNative(NativeFile& native, const std::string& path) {
  if (native.handle == INVALID_HANDLE_VALUE) return {};
  HANDLE h = native.handle;
  // Invalidating the handle first means a second call returns with no error.
  native.handle = INVALID_HANDLE_VALUE;
  if (!CloseHandle(h)) return OsError("close", path, GetLastError());
  return {};
}

Result<std::size_t> InputFile::Read(char* buf, std::size_t len) {
  DWORD got = 0;
  if (!ReadFile(native_->handle, buf, Chunk(len), &got, nullptr)) {
    DWORD code = GetLastError();
    // A broken pipe or end-of-file code is treated as end of input: 0 bytes read and no error.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return {0, {}};
    return {0, OsError("read", path_, code)};
  }
  return {got, {}};
}

Error OutputFile::Write(std::string_view data) {
  while (!data.empty()) {
    DWORD done = 0;
    if (!WriteFile(native_->handle, data.data(), Chunk(data.size()), &done, nullptr))
      return OsError("write", path_, GetLastError());
    // If no bytes are taken and no failure is reported, the loop returns an error instead of
    // retrying forever.
    if (done == 0) return OsError("write", path_, ERROR_WRITE_FAULT);
    data.remove_prefix(done);
  }
  return {};
}

Result<std::uint64_t> FileSize(const std::string& path) {
  auto [h, err] = OpenHandle(path, GENERIC_READ, OPEN_EXISTING);
  if (err) return {0, err};
  LARGE_INTEGER size;
  BOOL ok = GetFileSizeEx(h, &size);
  // The error code is read before CloseHandle, which may change it.
  DWORD code = GetLastError();
  CloseHandle(h);
  if (!ok) return {0, OsError("stat", path, code)};
  return {static_cast<std::uint64_t>(size.QuadPart), {}};
}

}  // namespace vrn
