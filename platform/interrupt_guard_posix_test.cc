// Each case runs in a forked child that ends by a signal or exits; the
// pseudo-terminals, opened before the fork, are read here afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/interrupt_guard.h"
#include "testsupport/pty_pair.h"

namespace vrn {
namespace {

// A terminal as the guards see it: its slave open, and the settings it had.
struct Terminal {
  testsupport::PtyPair pty;
  int fd = -1;
  termios original{};
  std::string original_text;
};

class InterruptGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The child must share these terminals, not open new ones.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (Terminal& t : terminals_) {
      auto [pty, err] = testsupport::PtyPair::Open();
      ASSERT_FALSE(err) << err.text();
      t.pty = std::move(pty);
      t.fd = open(t.pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      ASSERT_GE(t.fd, 0);
      ASSERT_EQ(tcgetattr(t.fd, &t.original), 0);
      t.original_text = testsupport::TerminalSettings(t.fd);
    }
  }
  void TearDown() override {
    for (Terminal& t : terminals_) close(t.fd);
  }

  // Turns one more of the terminal's local modes off, as a prompt or the
  // serial port does.
  static void TurnOff(int fd, tcflag_t mode) {
    termios tio{};
    tcgetattr(fd, &tio);
    tio.c_lflag &= ~mode;
    tcsetattr(fd, TCSANOW, &tio);
  }
  static termios Current(int fd) {
    termios tio{};
    tcgetattr(fd, &tio);
    return tio;
  }
  static std::string Settings(const Terminal& t) { return testsupport::TerminalSettings(t.fd); }

  Terminal terminals_[2];
  Terminal& a_ = terminals_[0];
  Terminal& b_ = terminals_[1];
};

// Of two guards on one terminal the older has the last word; a guard on
// another terminal restores that one.
TEST_F(InterruptGuardTest, NestedGuardsRestoreEveryTerminalAsFirstFound) {
  EXPECT_EXIT(
      {
        InterruptGuard outer(a_.fd, a_.original);
        TurnOff(a_.fd, ECHO);
        InterruptGuard other(b_.fd, b_.original);
        TurnOff(b_.fd, ICANON);
        InterruptGuard inner(a_.fd, Current(a_.fd));
        TurnOff(a_.fd, ISIG);
        raise(SIGTERM);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(Settings(a_), a_.original_text);
  EXPECT_EQ(Settings(b_), b_.original_text);
}

// A guard let go before a newer one restores nothing more, while the newer
// one still restores its terminal.
TEST_F(InterruptGuardTest, AGuardLetGoOutOfOrderRestoresNothing) {
  EXPECT_EXIT(
      {
        std::optional<InterruptGuard> older(std::in_place, a_.fd, a_.original);
        InterruptGuard newer(b_.fd, b_.original);
        TurnOff(a_.fd, ECHO);
        TurnOff(b_.fd, ECHO);
        older.reset();
        raise(SIGINT);
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_NE(Settings(a_), a_.original_text);
  EXPECT_EQ(Settings(b_), b_.original_text);
}

extern "C" void ExitSeven(int) { _exit(7); }

// An ignored signal stays ignored while guards live, and what the process did
// on an interrupt before the first guard it does again after the last.
TEST_F(InterruptGuardTest, SignalsIgnoredStayIgnoredAndHandlersComeBack) {
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        signal(SIGQUIT, ExitSeven);
        {
          InterruptGuard guard(a_.fd, a_.original);
          TurnOff(a_.fd, ECHO);
          { InterruptGuard nested(b_.fd, b_.original); }
          raise(SIGHUP);
        }
        raise(SIGQUIT);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_NE(Settings(a_), a_.original_text);
}

}  // namespace
}  // namespace vrn
