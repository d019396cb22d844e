/*
 * Checks the vetting functions against a fake machine, so that the results do not depend on the
 * network of the computer that runs them. The main table pairs a mode and two headers with the
 * exact refusal text, and each row goes through VetHostAndOrigin with a new FakeLocalMachine.
 * Separate tests change the fake's own state, which the table cannot vary, and VetFetchSite has a
 * small table of its own.
 */
#include "velmoradriver/server/request_vetting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A machine with one interface address of each family and the canonical
// name "builder.corp.example".
class FakeLocalMachine : public LocalMachine {
 public:
  bool GetNetworkList(ostrel::net::NetworkInterfaceList* networks) override {
    if (!interfaces_readable) return false;
    networks->push_back({"eth0", ostrel::net::IPAddress(192, 168, 1, 5)});
    // The host "[fe80::5]:9515" has to match this entry once its brackets and port are gone.
    networks->push_back({"eth0", *ostrel::net::IPAddress::FromIPLiteral("fe80::5")});
    return true;
  }
  const std::vector<std::string>& GetCanonicalHostNames() override { return canonical_names; }

  // A test changes these fields before it calls the vetting, to stand for another machine.
  bool interfaces_readable = true;
  std::vector<std::string> canonical_names = {"builder.corp.example"};
};

// The settings differ in two flags: kLocal passes allow_remote as false, kRemoteAnyPeer passes
// true with an empty allow-list, and kRemoteAllowList passes true with an allow-list that has
// entries.
enum class Mode { kLocal, kRemoteAnyPeer, kRemoteAllowList };

struct VettingCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and made of letters,
  // digits or underscores.
  const char* name;
  Mode mode;
  const char* host;
  const char* origin;
  // Empty: accepted.
  const char* refusal;
};

class VetHostAndOriginTest : public testing::TestWithParam<VettingCase> {};

TEST_P(VetHostAndOriginTest, Decides) {
  const VettingCase& c = GetParam();
  FakeLocalMachine machine;
  const std::optional<std::string> refusal =
      VetHostAndOrigin(c.host, c.origin, c.mode != Mode::kLocal, c.mode != Mode::kRemoteAllowList, machine);
  // An acceptance turns into "", which no refusal can equal, since each reason starts with fixed
  // text.
  EXPECT_EQ(refusal.value_or(""), c.refusal);
}

constexpr Mode kLocal = Mode::kLocal;
constexpr Mode kAnyPeer = Mode::kRemoteAnyPeer;
constexpr Mode kAllowList = Mode::kRemoteAllowList;

// LocalOriginForeignHost expects the localhost-origin message, not the non-local host one, which
// pins the order of those two checks. AllowListForeignOrigin names a real interface address of the
// fake, so the origin alone causes its refusal. FirstLabelHost, LabelPrefixHost and
// PartialDomainHost mark the limits of short names: "builder" passes, "build" and "builder.corp"
// do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, VetHostAndOriginTest,
    testing::Values(
        VettingCase{"NoHeaders", kLocal, "", "", ""}, VettingCase{"LocalhostHost", kLocal, "localhost:9515", "", ""},
        VettingCase{"LoopbackHost", kLocal, "127.0.0.1:9515", "", ""},
        VettingCase{"OtherLoopbackHost", kLocal, "127.8.9.1", "", ""},
        VettingCase{"IPv6LoopbackHost", kLocal, "[::1]:9515", "", ""},
        VettingCase{"LocalhostSubdomainHost", kLocal, "a.localhost", "", ""},
        VettingCase{"TrailingDotHost", kLocal, "LOCALHOST.", "", ""},
        VettingCase{"ForeignHost", kLocal, "example.com", "", "Rejecting request with non-local host: example.com"},
        VettingCase{"LookalikeHost", kLocal, "localhost.example.com", "",
                    "Rejecting request with non-local host: localhost.example.com"},
        VettingCase{"LocalOriginAndHost", kLocal, "localhost:9515", "http://localhost:8000", ""},
        VettingCase{"LocalOriginForeignHost", kLocal, "192.168.1.5:9515", "http://localhost:8000",
                    "Rejecting request with localhost origin but host: 192.168.1.5:9515"},
        VettingCase{"LocalOriginNoHost", kLocal, "", "http://localhost:8000",
                    "Rejecting request with localhost origin but host: "},
        VettingCase{"NullOrigin", kLocal, "localhost", "null", "Rejecting request with non-local origin: null"},
        VettingCase{"ForeignOrigin", kLocal, "localhost", "https://evil.example",
                    "Rejecting request with non-local origin: https://evil.example"},
        // Remote mode: a foreign origin alone decides nothing without an
        // allow-list; the host is tested next.
        VettingCase{"RemoteForeignOriginLocalHost", kAnyPeer, "localhost", "https://evil.example", ""},
        VettingCase{"RemoteForeignOriginForeignHost", kAnyPeer, "10.1.1.1:9515", "https://evil.example",
                    "Rejecting request with host: 10.1.1.1:9515 address: 10.1.1.1"},
        VettingCase{"AllowListForeignOrigin", kAllowList, "192.168.1.5:9515", "https://evil.example",
                    "Rejecting request with origin set: https://evil.example"},
        VettingCase{"AllowListLocalOrigin", kAllowList, "localhost", "http://127.0.0.1", ""},
        VettingCase{"RemoteNoHost", kAnyPeer, "", "", ""},
        VettingCase{"InterfaceAddressHost", kAllowList, "192.168.1.5:9515", "", ""},
        VettingCase{"InterfaceIPv6Host", kAnyPeer, "[fe80::5]:9515", "", ""},
        VettingCase{"OtherMachineHost", kAnyPeer, "192.168.1.6:9515", "",
                    "Rejecting request with host: 192.168.1.6:9515 address: 192.168.1.6"},
        VettingCase{"CanonicalNameHost", kAnyPeer, "builder.corp.example:9515", "", ""},
        VettingCase{"FirstLabelHost", kAnyPeer, "builder", "", ""},
        VettingCase{"LabelPrefixHost", kAnyPeer, "build", "", "Unable find match for host: build"},
        VettingCase{"PartialDomainHost", kAnyPeer, "builder.corp", "", "Unable find match for host: builder.corp"},
        VettingCase{"OtherNameHost", kAnyPeer, "example.com", "", "Unable find match for host: example.com"}),
    [](const testing::TestParamInfo<VettingCase>& info) { return std::string(info.param.name); });

// The parameterized runs are registered as "Cases/VetHostAndOriginTest", so plain tests can use
// the bare suite name.
TEST(VetHostAndOriginTest, RefusesAnAddressHostWhenTheInterfacesCannotBeRead) {
  FakeLocalMachine machine;
  // The address used below would pass with readable interfaces; a failed read has to refuse it.
  machine.interfaces_readable = false;
  EXPECT_EQ(VetHostAndOrigin("192.168.1.5", "", true, true, machine).value_or(""),
            "Rejecting request with host: 192.168.1.5 address: 192.168.1.5");
}

TEST(VetHostAndOriginTest, NamesAreComparedExactly) {
  FakeLocalMachine machine;
  machine.canonical_names = {"Builder.corp.example", "builder2.corp.example"};
  // The host URL is lower-cased; the machine's own spelling is kept.
  EXPECT_FALSE(VetHostAndOrigin("BUILDER2", "", true, true, machine).has_value());
  // Lower-case "builder." does not begin "Builder.corp.example", and in "builder2.corp.example" a
  // "2" stands where the dot has to be.
  EXPECT_EQ(VetHostAndOrigin("builder", "", true, true, machine).value_or(""), "Unable find match for host: builder");
}

TEST(VetFetchSiteTest, RefusesRequestsOfOtherSitesThatCarryNoOrigin) {
  struct Case {
    const char* origin;
    const char* sec_fetch_site;
    bool refused;
  };
  // To a browser, another port of the same host is "same-site", so that value has to be refused
  // along with "cross-site". The last row carries an origin and passes here whatever its
  // "Sec-Fetch-Site" says.
  for (const Case& c : std::vector<Case>{{"", "cross-site", true},
                                         {"", "same-site", true},
                                         {"", "", false},
                                         {"", "none", false},
                                         {"", "same-origin", false},
                                         {"http://localhost:4444", "cross-site", false}}) {
    SCOPED_TRACE(std::string(c.origin) + " / " + c.sec_fetch_site);
    const std::optional<std::string> refusal = VetFetchSite(c.origin, c.sec_fetch_site);
    EXPECT_EQ(refusal.has_value(), c.refused);
    if (refusal) {
      EXPECT_NE(refusal->find(c.sec_fetch_site), std::string::npos);
    }
  }
}

}  // namespace
