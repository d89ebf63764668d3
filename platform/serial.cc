/*
 * Builds a SerialPort and closes the port on destruction, ignoring the error.
 */
#include "platform/serial.h"

#include <utility>

namespace vrn {

SerialPort::SerialPort(std::string name, NativePtr native)
    : name_(std::move(name)), native_(std::move(native)) {}

SerialPort::~SerialPort() { (void)Close(); }

}  // namespace vrn
