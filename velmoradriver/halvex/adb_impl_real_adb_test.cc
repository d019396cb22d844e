/*
 * Runs AdbImpl against a real adb server with no device attached, to pin down the failures that
 * callers then get. The fixture starts the server, and the requests go to it through the fixture's
 * own IO thread.
 */
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "tests/support/real_adb_server.h"
#include "velmoradriver/halvex/adb_impl.h"
#include "velmoradriver/halvex/device_manager.h"

namespace {

using ::testing::IsEmpty;

// What the adb server answers on a machine without an Android device.
class AdbWithoutDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so adb_ is not used while unset.
    ASSERT_TRUE(server_.Start());
    adb_ = std::make_unique<AdbImpl>(io_thread_.task_runner(), server_.port());
  }

  ostrel::net::TestIOThread io_thread_;
  RealAdbServer server_;
  std::unique_ptr<AdbImpl> adb_;
};

TEST_F(AdbWithoutDeviceTest, NoDeviceIsListedOrAcquired) {
  std::vector<std::string> devices;
  ASSERT_TRUE(adb_->GetDevices(&devices).IsOk());
  EXPECT_THAT(devices, IsEmpty());

  // An empty listing is a success for GetDevices; the failure arises in DeviceManager, with one
  // message for any device and another for a named one.
  DeviceManager manager(adb_.get());
  std::unique_ptr<Device> device;
  EXPECT_EQ("unknown error: There are no devices online", manager.AcquireDevice(&device).message());
  EXPECT_EQ("unknown error: Device emulator-5554 is not online",
            manager.AcquireSpecificDevice("emulator-5554", &device).message());
  EXPECT_EQ(nullptr, device);
}

TEST_F(AdbWithoutDeviceTest, RequestsForAMissingDeviceFail) {
  // The server refuses the switch to the device and closes; how the shell
  // request after it fails depends on timing, but it fails.
  EXPECT_EQ(kUnknownError, adb_->CheckAppInstalled("emulator-5554", "com.x").code());
  EXPECT_EQ(kUnknownError,
            adb_->SetCommandLineFile("emulator-5554", "/data/local/tmp/halvex-command-line", "halvex", "").code());

  // Both requests below are single host-serial requests with no switch before them, so their full
  // messages can be compared. A failed forward leaves the port at 0.
  int port = 0;
  EXPECT_EQ(
      "unknown error: Failed to forward ports to device emulator-5554: . unknown error: The adb command failed. "
      "Extra response: <>.",
      adb_->ForwardPort("emulator-5554", "halvex_devtools_remote", &port).message());
  EXPECT_EQ(0, port);
  EXPECT_EQ(
      "unknown error: Failed to kill forward port of device emulator-5554: 9222: . unknown error: The adb command "
      "failed. Extra response: <>.",
      adb_->KillForwardPort("emulator-5554", 9222).message());
}

}  // namespace
