// Test side of the simulator's terminal: raw frame bytes in and out.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include "gtest/gtest.h"
#include "vrnconfig/vrnusb/frame.h"
#include "vrnpb/codec.h"
#include "vrnpb/vrnpb.pb.h"

namespace gatewaysim {

// The frame marshalled and stuffed, as it goes on the wire.
inline std::string Wire(const vrnpb::USBFRAME& frame) {
  auto [body, err] = vrnpb::Marshal(frame);
  EXPECT_FALSE(err) << err.text();
  return vrnusb::StuffFrame(body);
}

class TestPort {
 public:
  explicit TestPort(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {
    EXPECT_GE(fd_, 0) << path;
  }
  ~TestPort() {
    if (fd_ >= 0) close(fd_);
  }
  TestPort(const TestPort&) = delete;
  TestPort& operator=(const TestPort&) = delete;

  void Write(std::string_view bytes) {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The bytes of one reply up to and including its end flag; what arrived
  // so far when none comes within timeout or the terminal hangs up.
  std::string ReadWire(std::chrono::milliseconds timeout = std::chrono::seconds(5),
                       int* reads = nullptr) {
    std::string wire;
    while (wire.empty() || static_cast<unsigned char>(wire.back()) != vrnusb::kFrameEnd) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) break;
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      wire.append(buf, static_cast<std::size_t>(n));
      if (reads != nullptr) ++*reads;
    }
    return wire;
  }

  // Sends req and returns the decoded reply.
  vrnpb::USBFRAME Exchange(const vrnpb::USBFRAME& req) {
    Write(Wire(req));
    vrnpb::USBFRAME reply;
    auto decode_err = vrnpb::Unmarshal(Unstuff(ReadWire()), &reply);
    EXPECT_FALSE(decode_err) << decode_err.text();
    return reply;
  }

  static std::string Unstuff(std::string_view wire) {
    vrnusb::FrameUnstuffer u;
    for (char c : wire) {
      if (u.Push(static_cast<unsigned char>(c))) break;
    }
    return u.body();
  }

  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace gatewaysim
