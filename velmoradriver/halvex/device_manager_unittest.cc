/*
 * Runs a DeviceManager over a real AdbImpl that talks to a fake adb server, and checks which
 * serial each caller gets. The server's scripted device listing decides what is online, and the
 * helpers return either the serial acquired or the error text, so one comparison covers both
 * outcomes.
 */
#include "velmoradriver/halvex/device_manager.h"

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "tests/fakes/fake_adb_server.h"
#include "tests/fakes/fake_environment.h"
#include "velmoradriver/halvex/adb_impl.h"

namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

class DeviceManagerTest : public ::testing::Test {
 protected:
  DeviceManagerTest()
      : adb_(io_thread_.task_runner(), server_.port(), std::make_unique<FakeEnvironment>(variables_)), manager_(&adb_) {
    // By default a and b can be acquired; c is listed as offline and must not count.
    SetOnline("a\tdevice\nb\tdevice\nc\toffline\n");
  }

  void SetOnline(const std::string& listing) {
    server_.SetReply("host:devices", {FakeAdbServer::OkayWithLength(listing)});
  }

  // The serial acquired, or the failure's message.
  std::string Acquire(std::unique_ptr<Device>* device) {
    Status status = manager_.AcquireDevice(device);
    return status.IsOk() ? (*device)->serial() : status.message();
  }
  std::string AcquireSpecific(const std::string& serial, std::unique_ptr<Device>* device) {
    Status status = manager_.AcquireSpecificDevice(serial, device);
    return status.IsOk() ? (*device)->serial() : status.message();
  }

  ostrel::net::TestIOThread io_thread_;
  FakeAdbServer server_;
  // Shared with the fake environment, so a test can still set a variable after `adb_` is built. It
  // is declared before `adb_` because the constructor passes it on.
  std::shared_ptr<std::map<std::string, std::string>> variables_ =
      std::make_shared<std::map<std::string, std::string>>();
  AdbImpl adb_;
  DeviceManager manager_;
};

// With a and b held, a third request finds 2 devices online and none free. Resetting a holder
// frees its serial for either way of acquiring.
TEST_F(DeviceManagerTest, EachOnlineDeviceGoesToOneHolderAtATime) {
  std::unique_ptr<Device> first, second, third;
  EXPECT_EQ("a", Acquire(&first));
  EXPECT_EQ("b", Acquire(&second));
  EXPECT_EQ("unknown error: All devices are in use (2 online)", Acquire(&third));
  EXPECT_EQ("unknown error: Device a is already in use", AcquireSpecific("a", &third));
  EXPECT_EQ("unknown error: Device c is not online", AcquireSpecific("c", &third));

  first.reset();
  EXPECT_EQ("a", AcquireSpecific("a", &third));
  second.reset();
  EXPECT_EQ("b", Acquire(&first));
}

// ANDROID_SERIAL moves b ahead of a, although the server lists a first.
TEST_F(DeviceManagerTest, PreferredSerialIsOfferedFirst) {
  (*variables_)["ANDROID_SERIAL"] = "b";
  std::unique_ptr<Device> first, second;
  EXPECT_EQ("b", Acquire(&first));
  EXPECT_EQ("a", Acquire(&second));
}

TEST_F(DeviceManagerTest, ReplacedDeviceIsReleased) {
  std::unique_ptr<Device> device, other;
  ASSERT_EQ("a", Acquire(&device));
  // The new device is chosen while a is still held, so the result is b; a becomes free only when
  // the pointer is replaced.
  EXPECT_EQ("b", Acquire(&device));
  EXPECT_EQ("a", AcquireSpecific("a", &other));
}

TEST_F(DeviceManagerTest, ListingFailures) {
  std::unique_ptr<Device> device;
  SetOnline("c\toffline\n");
  EXPECT_EQ("unknown error: There are no devices online", Acquire(&device));
  server_.SetReply("host:devices", {FakeAdbServer::FailWithLength("busy")});
  EXPECT_THAT(Acquire(&device), HasSubstr("The adb command failed. Extra response: <busy>."));
  EXPECT_THAT(AcquireSpecific("a", &device), HasSubstr("The adb command failed. Extra response: <busy>."));
  // A failed request leaves the caller's pointer as it was, here null.
  EXPECT_EQ(nullptr, device);
}

// Either thread may come first, so the serials are compared without order. Each thread writes its
// own variables, which are read only after both joins.
TEST_F(DeviceManagerTest, SessionsAcquiringTogetherGetDifferentDevices) {
  std::unique_ptr<Device> first, second;
  std::string first_serial, second_serial;
  std::thread one([&] { first_serial = Acquire(&first); });
  std::thread two([&] { second_serial = Acquire(&second); });
  one.join();
  two.join();
  EXPECT_THAT((std::vector<std::string>{first_serial, second_serial}), UnorderedElementsAre("a", "b"));
}

}  // namespace
