/*
 * Feeds lists of switches to ParseServerOptions and checks the fields it fills or the error text
 * it gives, then checks NormalizeUrlBase on its own. The Parse helper turns each list into a
 * command line. Refused input is a table of values run through one parameterized test, so a new
 * bad value needs a new row and no new code.
 */
#include "velmoradriver/server/server_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool Parse(std::vector<std::string> switches, ServerOptions* options, std::string* error) {
  // The program name goes in first, so that the switches start at the second element, as in argv.
  switches.insert(switches.begin(), "velmoradriver");
  return ParseServerOptions(ostrel::CommandLine(switches), options, error);
}

TEST(ServerOptionsTest, Defaults) {
  ServerOptions options;
  std::string error;
  ASSERT_TRUE(Parse({}, &options, &error));
  EXPECT_EQ(options.port, 9515);
  EXPECT_EQ(options.adb_port, 5037);
  EXPECT_EQ(options.url_base, "/");
  EXPECT_FALSE(options.allow_remote);
  EXPECT_TRUE(options.allow_list.empty());
}

TEST(ServerOptionsTest, AcceptsTheEdgesOfTheRanges) {
  ServerOptions options;
  std::string error;
  // Port 0 is the low end of uint16_t, while the adb port is a plain int, so -5 passes.
  ASSERT_TRUE(Parse({"--port=0", "--adb-port=-5"}, &options, &error));
  EXPECT_EQ(options.port, 0);
  EXPECT_EQ(options.adb_port, -5);
  ASSERT_TRUE(Parse({"--port=65535"}, &options, &error));
  EXPECT_EQ(options.port, 65535);
}

struct RefusedCase {
  std::vector<std::string> switches;
  const char* error;
};

class ServerOptionsRefusalTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(ServerOptionsRefusalTest, NamesTheFirstBadOption) {
  ServerOptions options;
  std::string error;
  EXPECT_FALSE(Parse(GetParam().switches, &options, &error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ServerOptionsRefusalTest,
    testing::Values(RefusedCase{{"--port=65536"}, "Invalid port. Exiting..."},
                    RefusedCase{{"--port=-1"}, "Invalid port. Exiting..."},
                    RefusedCase{{"--port=9515x"}, "Invalid port. Exiting..."},
                    RefusedCase{{"--port"}, "Invalid port. Exiting..."},
                    RefusedCase{{"--adb-port=x"}, "Invalid adb-port. Exiting..."},
                    RefusedCase{{"--adb-port=x", "--port=x"}, "Invalid port. Exiting..."},
                    RefusedCase{{"--allowed-ips=1.2.3.4,", "--adb-port=x"}, "Invalid adb-port. Exiting..."},
                    RefusedCase{{"--allowed-ips=1.2.3.4,"}, "Invalid IP address . Exiting..."},
                    RefusedCase{{"--whitelisted-ips=nope"}, "Invalid IP address nope. Exiting..."}));

TEST(ServerOptionsTest, AllowedIpsWinsOverItsAlias) {
  ServerOptions options;
  std::string error;
  // "nope" is refused when it is read, so success here shows that the alias was passed over.
  ASSERT_TRUE(Parse({"--whitelisted-ips=nope", "--allowed-ips=1.2.3.4"}, &options, &error)) << error;
  EXPECT_TRUE(options.allow_remote);
  EXPECT_EQ(options.allowed_ips_text, "1.2.3.4");
  // One given address makes a list of five: the parser adds entries of its own.
  EXPECT_EQ(options.allow_list.size(), 5u);
}

TEST(ServerOptionsTest, AnEmptyAllowListStillAllowsRemoteAccess) {
  ServerOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--allowed-ips="}, &options, &error));
  EXPECT_TRUE(options.allow_remote);
  EXPECT_TRUE(options.allow_list.empty());
}

TEST(NormalizeUrlBaseTest, PutsSlashesAroundTheValue) {
  EXPECT_EQ(NormalizeUrlBase(""), "/");
  EXPECT_EQ(NormalizeUrlBase("/"), "/");
  EXPECT_EQ(NormalizeUrlBase("wd/hub"), "/wd/hub/");
  EXPECT_EQ(NormalizeUrlBase("/wd/hub"), "/wd/hub/");
  EXPECT_EQ(NormalizeUrlBase("wd/hub/"), "/wd/hub/");
}

}  // namespace
