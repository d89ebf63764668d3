#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/files.h"
#include "testsupport/temp_dir_test.h"
#include "vrncli/discovery.h"

namespace vrncli {
namespace {

namespace fs = std::filesystem;

// A sysfs tree in a temporary directory, laid out as the kernel does: each
// /sys/class/tty entry's device link points into /sys/devices.
class FakeSysfs : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    root_ = scratch_.path();
  }

  static void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    testsupport::WriteFile(file, text + "\n");
  }

  // A USB device (idVendor, idProduct) with one interface whose tty is `tty`.
  // usb_serial puts a port device between the interface and the tty, as
  // USB-serial drivers do; CDC ACM links the tty to the interface itself.
  void AddUsbTty(const std::string& tty, const std::string& vendor, const std::string& product,
                 const std::string& interface, bool usb_serial = false) {
    const fs::path usb_device = root_ / "devices/pci0000:00/usb1" / ("1-" + tty);
    write(usb_device / "idVendor", vendor);
    write(usb_device / "idProduct", product);
    const fs::path iface = usb_device / ("1-" + tty + ":1." + interface);
    write(iface / "bInterfaceNumber", interface);
    fs::path device = iface;
    if (usb_serial) {
      device = iface / tty;
      fs::create_directories(device);
    }
    LinkTty(tty, device);
  }

  void LinkTty(const std::string& tty, const fs::path& device) {
    const fs::path tty_dir = root_ / "class/tty" / tty;
    fs::create_directories(tty_dir);
    fs::create_directory_symlink(fs::relative(device, tty_dir), tty_dir / "device");
  }

  fs::path root_;
};

TEST_F(FakeSysfs, FindsInterfaceTwoOfTheGatewayProduct) {
  fs::create_directories(root_ / "class/tty/tty0");  // virtual console: no device
  AddUsbTty("ttyACM0", "ffff", "0002", "00");        // another interface
  AddUsbTty("ttyACM1", "1d6b", "0002", "02");        // another vendor
  AddUsbTty("ttyACM2", "ffff", "0003", "02");        // another product
  AddUsbTty("ttyACM3", "ffff", "0002", "02");

  auto [port, err] = FindSysfsPort(root_, "FFFF");

  EXPECT_FALSE(err) << err.text();
  EXPECT_EQ(port, "/dev/ttyACM3");
}

TEST_F(FakeSysfs, FirstMatchInSortedOrderOfNamesWins) {
  // Neither creation order nor its reverse gives the sorted order.
  AddUsbTty("ttyACM5", "0a1b", "0002", "02");
  AddUsbTty("ttyACM4", "0A1B", "0002", "02");
  AddUsbTty("ttyACM6", "0a1b", "0002", "02");

  EXPECT_EQ(FindSysfsPort(root_, "0A1B").value, "/dev/ttyACM4");
}

TEST_F(FakeSysfs, FindsUsbSerialTtyBehindItsPortDevice) {
  AddUsbTty("ttyUSB0", "ffff", "0002", "00", /*usb_serial=*/true);
  AddUsbTty("ttyUSB1", "ffff", "0002", "02", /*usb_serial=*/true);

  EXPECT_EQ(FindSysfsPort(root_, "FFFF").value, "/dev/ttyUSB1");
}

TEST_F(FakeSysfs, NoMatchingTtyIsNotFound) {
  AddUsbTty("ttyACM0", "ffff", "0002", "01");
  LinkTty("ttyS0", root_ / "devices/platform/serial8250");  // dangling link

  for (const fs::path& sys_root : {root_, root_ / "missing"}) {
    auto [port, err] = FindSysfsPort(sys_root, "FFFF");
    EXPECT_EQ(err.text(), "USB device could not be found") << sys_root;
    EXPECT_TRUE(err);
    EXPECT_EQ(port, "");
  }
}

TEST_F(FakeSysfs, PortSettingTakesPrecedenceWhenNotEmpty) {
  AddUsbTty("ttyACM0", "ffff", "0002", "02");
  const struct {
    const char* setting;
    std::string port;
  } cases[] = {
      {"/dev/pts/7", "/dev/pts/7"},
      {"", "/dev/ttyACM0"},
  };
  for (const auto& c : cases) {
    auto [port, err] = DiscoverPosixPort(c.setting, root_, "FFFF");
    EXPECT_FALSE(err) << err.text();
    EXPECT_EQ(port, c.port) << c.setting;
  }
}

TEST(DiscoverPort, TakesThePortFromTheSetting) {
  vrn::StringWriter diagnostics;
  auto [port, err] = DiscoverPort("/dev/pts/42", diagnostics);

  EXPECT_FALSE(err) << err.text();
  EXPECT_EQ(port, "/dev/pts/42");
  EXPECT_EQ(diagnostics.text(), "");
}

}  // namespace
}  // namespace vrncli
