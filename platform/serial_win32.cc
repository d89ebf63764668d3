#include <windows.h>

#include <string>

#include "platform/serial.h"
#include "platform/win32_text.h"

namespace vrn {

struct SerialPort::Native {
  HANDLE handle = INVALID_HANDLE_VALUE;
};

namespace {

Error OsError(const char* op, const std::string& name, DWORD code) {
  return Error::New(std::string(op) + " " + name + ": " + SystemMessage(code));
}

// "COM5" is opened as "\\.\COM5"; a name with a leading backslash, and an
// empty one, are used as they are.
std::string DevicePath(const std::string& name) {
  if (name.empty() || name[0] == '\\') return name;
  return "\\\\.\\" + name;
}

// Only binary mode and DTR enable are set (first flag byte 0x11); RTS
// control stays at disable, and every limit and special character at 0.
DCB GatewayDcb() {
  DCB dcb;
  ZeroMemory(&dcb, sizeof(dcb));
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = 115200;
  dcb.fBinary = 1;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  return dcb;
}

// A read returns at once with what is waiting, else waits for the first
// byte; writes have no time limit.
COMMTIMEOUTS GatewayTimeouts() {
  COMMTIMEOUTS t;
  t.ReadIntervalTimeout = 0xFFFFFFFF;
  t.ReadTotalTimeoutMultiplier = 0xFFFFFFFF;
  t.ReadTotalTimeoutConstant = 0xFFFFFFFE;
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = 0;
  return t;
}

DWORD Configure(HANDLE h) {
  DCB dcb = GatewayDcb();
  if (!SetCommState(h, &dcb)) return GetLastError();
  if (!SetupComm(h, 64, 64)) return GetLastError();
  COMMTIMEOUTS timeouts = GatewayTimeouts();
  if (!SetCommTimeouts(h, &timeouts)) return GetLastError();
  return 0;
}

// One overlapped transfer with its own event, closed on every path.
class Overlapped {
 public:
  Overlapped() {
    ZeroMemory(&ov_, sizeof(ov_));
    ov_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~Overlapped() {
    if (ov_.hEvent != nullptr) CloseHandle(ov_.hEvent);
  }
  Overlapped(const Overlapped&) = delete;
  Overlapped& operator=(const Overlapped&) = delete;
  OVERLAPPED* get() { return &ov_; }
  bool ok() const { return ov_.hEvent != nullptr; }

 private:
  OVERLAPPED ov_;
};

struct ReadOutcome {
  DWORD got;
  DWORD code;  // Windows error code, 0 for none
};

// One overlapped read of up to want bytes, waited for at most wait_ms. A read
// that outlasts the wait is cancelled; bytes that completed it meanwhile are
// still counted.
ReadOutcome ReadOverlapped(HANDLE h, char* buf, DWORD want, DWORD wait_ms) {
  Overlapped ov;
  if (!ov.ok()) return {0, GetLastError()};
  if (!ReadFile(h, buf, want, nullptr, ov.get())) {
    DWORD code = GetLastError();
    if (code != ERROR_IO_PENDING) return {0, code};
    if (WaitForSingleObject(ov.get()->hEvent, wait_ms) != WAIT_OBJECT_0) CancelIoEx(h, ov.get());
  }
  DWORD got = 0;
  if (!GetOverlappedResult(h, ov.get(), &got, TRUE)) {
    DWORD code = GetLastError();
    return {0, code == ERROR_OPERATION_ABORTED ? 0 : code};
  }
  return {got, 0};
}

// A wait in milliseconds as Windows takes it, never the value INFINITE.
DWORD WaitMs(std::chrono::milliseconds wait) {
  if (wait.count() <= 0) return 0;
  if (wait.count() >= INFINITE) return INFINITE - 1;
  return static_cast<DWORD>(wait.count());
}

}  // namespace

Result<std::unique_ptr<SerialPort>> SerialPort::Open(const std::string& name) {
  std::wstring path = Widen(DevicePath(name));
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed open is reported by the system's message for the failing call
  // alone, which the callers pass on unchanged.
  if (h == INVALID_HANDLE_VALUE) return {nullptr, Error::New(SystemMessage(GetLastError()))};
  if (DWORD code = Configure(h)) {
    CloseHandle(h);
    return {nullptr, Error::New(SystemMessage(code))};
  }
  NativePtr native(new Native());
  native->handle = h;
  return {std::unique_ptr<SerialPort>(new SerialPort(name, std::move(native))), {}};
}

void SerialPort::NativeDeleter::operator()(Native* native) const { delete native; }

Result<std::size_t> SerialPort::Read(char* buf, std::size_t len, std::chrono::milliseconds wait) {
  if (len == 0) return {0, {}};
  HANDLE h = native_->handle;
  // The port's timeouts should make one read return at the first byte with
  // all that has arrived, but Wine completes it only once the whole count is
  // there. Reading one byte, then as many as the driver has queued, gives the
  // same result on Windows and on Wine.
  auto [first, code] = ReadOverlapped(h, buf, 1, WaitMs(wait));
  if (code != 0) return {0, OsError("read", name_, code)};
  if (first == 0) return {0, {}};
  COMSTAT stat;
  DWORD line_errors = 0;
  DWORD queued = ClearCommError(h, &line_errors, &stat) ? stat.cbInQue : 0;
  if (queued > len - 1) queued = static_cast<DWORD>(len - 1);
  if (queued == 0) return {1, {}};
  // The queued bytes are there: this read completes at once. Should it fail,
  // the byte already read is still returned and the next read reports it.
  auto [more, more_code] = ReadOverlapped(h, buf + 1, queued, WaitMs(wait));
  return {1 + (more_code != 0 ? 0 : std::size_t{more}), {}};
}

Error SerialPort::Write(std::string_view data) {
  HANDLE h = native_->handle;
  while (!data.empty()) {
    Overlapped ov;
    if (!ov.ok()) return OsError("write", name_, GetLastError());
    DWORD want = data.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(data.size());
    DWORD done = 0;
    if (!WriteFile(h, data.data(), want, nullptr, ov.get())) {
      DWORD code = GetLastError();
      if (code != ERROR_IO_PENDING) return OsError("write", name_, code);
    }
    if (!GetOverlappedResult(h, ov.get(), &done, TRUE))
      return OsError("write", name_, GetLastError());
    // Without a write timeout a completed write never moves nothing.
    if (done == 0) return OsError("write", name_, ERROR_WRITE_FAULT);
    data.remove_prefix(done);
  }
  return {};
}

Error SerialPort::Flush() {
  DWORD all = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
  if (!PurgeComm(native_->handle, all)) return OsError("flush", name_, GetLastError());
  return {};
}

Error SerialPort::Close() {
  if (native_->handle == INVALID_HANDLE_VALUE) return {};
  HANDLE h = native_->handle;
  native_->handle = INVALID_HANDLE_VALUE;
  if (!CloseHandle(h)) return OsError("close", name_, GetLastError());
  return {};
}

}  // namespace vrn
