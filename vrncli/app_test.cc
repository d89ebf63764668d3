// The Before hook and the signer in this process: what they write goes to the
// application's writers, not to the process's own streams.
#include "vrncli/app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vrncli/commands.h"
#include "vrncli/records.h"

namespace vrncli {
namespace {

TEST(BeforeTest, WritesThroughTheApplicationsWriters) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after the program path
    int status;                     // of an exit; -1 when the command is to run
    std::string dev;
    std::string out;
    std::string err;
  } cases[] = {
      {"debug line", {"-d", "reboot"}, -1, "/dev/pts/42", "", "found USB device: /dev/pts/42\n"},
      {"no debug line", {"reboot"}, -1, "/dev/pts/42", "", ""},
      {"interactive stub", {"-i", "reboot"}, 0, "", "running interactive mode\n", ""},
      {"no command", {"-d"}, 0, "", "the application help\n", ""},
  };
  for (const Case& c : cases) {
    cliapp::FlagSet flags(NewApp().flags);
    ASSERT_TRUE(flags.Parse(c.args)) << c.name;
    vrn::StringWriter out, err;
    cliapp::Context ctx(flags, "the application help\n", out, err);
    client.Dev = "";
    port_setting = "/dev/pts/42";

    cliapp::Outcome outcome = Before(ctx);

    EXPECT_EQ(outcome.ok() ? -1 : outcome.status(), c.status) << c.name;
    EXPECT_EQ(client.Dev, c.dev) << c.name;
    EXPECT_EQ(out.text(), c.out) << c.name;
    EXPECT_EQ(err.text(), c.err) << c.name;
  }
}

TEST(GenCertTest, SignerWritesItsFailureLineToTheGivenWriter) {
  vrn::StringWriter err;
  StartUp(42);
  openSC.pgm_tool = "/nonexistent/pkcs15-tool";

  EXPECT_EQ(genCert(err).text(), "Unable to retrieve certificate for Smart Card");
  EXPECT_EQ(err.text(), "err:  exec: \"/nonexistent/pkcs15-tool\": file does not exist\n");
}

}  // namespace
}  // namespace vrncli
