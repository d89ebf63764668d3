// The gateway's serial port: opened exclusively at 115200 baud, 8N1, raw,
// DTR on, RTS off, no flow control. Nothing queued is discarded at open.
// POSIX: the terminal gets back the settings it had when the port closes, and
// when SIGINT, SIGTERM, SIGQUIT or SIGHUP end the process while it is open.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace vrn {

class SerialPort {
 public:
  // Opens and configures the port called name. On Windows a name that does
  // not begin with a backslash is opened under the "\\.\" device prefix,
  // and a failure is the system's message for the failing call alone;
  // elsewhere failures read "open NAME: <system message>".
  static Result<std::unique_ptr<SerialPort>> Open(const std::string& name);

  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort();  // closes the port if Close was not called

  // Waits up to wait for the first byte, then returns the bytes that have
  // arrived (at most len). 0 bytes without an error: nothing arrived.
  Result<std::size_t> Read(char* buf, std::size_t len, std::chrono::milliseconds wait);

  // Writes the whole of data, without a time limit.
  Error Write(std::string_view data);

  // Discards both queues and aborts pending transfers.
  Error Flush();

  // Closes the port; later calls do nothing.
  Error Close();

 private:
  // The open port as the OS knows it, defined and freed only by the OS half,
  // so that the portable half (serial.cc) never needs its layout.
  struct Native;
  struct NativeDeleter {
    void operator()(Native* native) const;
  };
  using NativePtr = std::unique_ptr<Native, NativeDeleter>;

  SerialPort(std::string name, NativePtr native);

  std::string name_;
  NativePtr native_;
};

}  // namespace vrn
