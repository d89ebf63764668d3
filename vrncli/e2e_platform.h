// How the end-to-end tests reach the program under test on each platform, and
// what it says differently there: one place for every difference.
//
// POSIX: the program finds the simulator through VRNCLI_PORT. Windows
// (vrncli.exe under Wine, started by tools/wine-tests): the program finds the
// gateway through the registry, which lists it on one COM port;
// VRN_TEST_COM_LINK names that port's dosdevices link, which each test points
// at its simulator's pseudo-terminal. A test that cannot run against the
// Windows program says so itself, beside its code:
//   if (platform_.windows) GTEST_SKIP() << "why";
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vrncli::e2e {

struct Platform {
  bool windows;
  std::string com_link;   // Windows: the dosdevices link of the gateway's port
  std::string port_name;  // Windows: the gateway's port as discovery reports it
  // Windows: the program that types at a console prompt (tools/console_keys)
  std::string console_keys;

  // The error line of opening a file that does not exist, and of reading a
  // directory as a file. Windows: Wine's English system messages.
  std::string NoSuchFile(const std::string& path) const {
    return "open " + path + ": " + (windows ? "File not found." : "No such file or directory");
  }
  std::string IsADirectory(const std::string& path) const {
    return windows ? "open " + path + ": Access denied." : "read " + path + ": Is a directory";
  }

  // The environment entries that lead the program to the simulator whose
  // pseudo-terminal is slave.
  std::vector<std::string> PortEnv(const std::string& slave) const {
    if (!windows) return {"VRNCLI_PORT=" + slave};
    std::string tmp = com_link + ".new";
    unlink(tmp.c_str());
    EXPECT_EQ(symlink(slave.c_str(), tmp.c_str()), 0) << tmp;
    EXPECT_EQ(rename(tmp.c_str(), com_link.c_str()), 0) << com_link;
    return {};
  }
  // The port that "-d" reports for the simulator whose pseudo-terminal is slave.
  std::string FoundPort(const std::string& slave) const { return windows ? port_name : slave; }
};

inline const Platform& ThisPlatform() {
  static const Platform platform = [] {
    const char* link = getenv("VRN_TEST_COM_LINK");
    if (link == nullptr || *link == '\0') return Platform{false, "", "", ""};
    const char* port = getenv("VRN_TEST_COM_PORT");
    const char* keys = getenv("VRN_TEST_CONSOLE_KEYS");
    return Platform{true, link, port == nullptr ? "" : port, keys == nullptr ? "" : keys};
  }();
  return platform;
}

}  // namespace vrncli::e2e
