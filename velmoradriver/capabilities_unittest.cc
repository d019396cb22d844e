#include "velmoradriver/capabilities.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/system/command_line.h"

namespace {

std::unique_ptr<ostrel::DictionaryValue> ReadDict(const std::string& json) {
  std::unique_ptr<ostrel::DictionaryValue> dict = ostrel::DictionaryValue::From(ostrel::JsonReader::Read(json));
  EXPECT_TRUE(dict) << json;
  return dict ? std::move(dict) : std::make_unique<ostrel::DictionaryValue>();
}

// The message of a refusal: code 61 at every level, each message the cause of
// the one before.
std::string Refusal(std::initializer_list<std::string> chain) {
  std::string message;
  for (const std::string& link : chain) {
    if (!message.empty()) message += "\nfrom ";
    message += "invalid argument: " + link;
  }
  return message;
}

const char kVendorKey[] = "tesk:halvexOptions";
const char kCannotParseVendorOptions[] = "cannot parse capability: tesk:halvexOptions";

// W3C capabilities holding `options` as their vendor options.
std::string WithOptions(const std::string& options) {
  return std::string(R"({")") + kVendorKey + R"(":)" + options + "}";
}

// "" when parsing succeeds, else the message.
std::string ParseMessage(const std::string& json, bool w3c, Capabilities* capabilities) {
  Status status = capabilities->Parse(*ReadDict(json), w3c);
  if (status.IsOk()) return std::string();
  EXPECT_EQ(kInvalidArgument, status.code()) << json;
  return status.message();
}

std::string ParseMessage(const std::string& json, bool w3c) {
  Capabilities capabilities;
  return ParseMessage(json, w3c, &capabilities);
}

TEST(SwitchesTest, SetUnparsedSwitchSplitsAtTheFirstEquals) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
  } cases[] = {
      {"--a=b=c", "a", "b=c"}, {"a", "a", ""},   {"-a=1", "-a", "1"},     {"--=x", "", "x"},
      {"--a=", "a", ""},       {"--a", "a", ""}, {"--b=x y", "b", "x y"},
  };
  for (const Case& c : cases) {
    Switches switches;
    switches.SetUnparsedSwitch(c.text);
    EXPECT_TRUE(switches.HasSwitch(c.name)) << c.text;
    EXPECT_EQ(c.value, switches.GetSwitchValue(c.name)) << c.text;
  }
}

TEST(SwitchesTest, ValuesAreReplacedAndLookedUp) {
  Switches switches;
  switches.SetSwitch("a", "1");
  switches.SetSwitch("a", "2");
  switches.SetSwitch("flag");
  EXPECT_EQ("2", switches.GetSwitchValue("a"));
  // Absent and value-less read alike; only HasSwitch tells them apart.
  EXPECT_EQ("", switches.GetSwitchValue("flag"));
  EXPECT_EQ("", switches.GetSwitchValue("absent"));
  EXPECT_TRUE(switches.HasSwitch("flag"));
  EXPECT_FALSE(switches.HasSwitch("absent"));

  Switches other;
  other.SetSwitch("a", "3");
  other.SetSwitch("b", "4");
  switches.SetFromSwitches(other);
  switches.RemoveSwitch("flag");
  switches.RemoveSwitch("absent");
  EXPECT_EQ("--a=3 --b=4", switches.ToString());
}

TEST(SwitchesTest, ToStringSortsByNameAndQuotesValuesWithBlanks) {
  Switches switches;
  EXPECT_EQ("", switches.ToString());
  switches.SetSwitch("c", "1");
  switches.SetSwitch("b", "x y");
  switches.SetSwitch("a");
  switches.SetSwitch("d", "say\"hi\"");
  switches.SetSwitch("e", "a \"b\"\\");
  // Byte order: upper case before lower case.
  switches.SetSwitch("Z", "0");
  EXPECT_EQ(R"(--Z=0 --a --b="x y" --c=1 --d=say"hi" --e="a \"b\"\\")", switches.ToString());
}

TEST(SwitchesTest, AppendToCommandLineGoesInNameOrderBeforeArguments) {
  Switches switches;
  switches.SetSwitch("b", "2");
  switches.SetSwitch("a");
  switches.SetSwitch("-x", "1");
  ostrel::CommandLine command(ostrel::FilePath("/bin/browser"));
  command.AppendArg("data:,");
  switches.AppendToCommandLine(&command);
  EXPECT_EQ((std::vector<std::string>{"/bin/browser", "-x=1", "--a", "--b=2", "data:,"}), command.GetArgv());
}

TEST(CapabilitiesTest, DefaultRecord) {
  Capabilities capabilities;
  EXPECT_EQ("normal", capabilities.page_load_strategy);
  EXPECT_EQ(ostrel::TimeDelta::FromSeconds(30), capabilities.script_timeout);
  EXPECT_EQ(ostrel::TimeDelta::FromSeconds(300), capabilities.page_load_timeout);
  EXPECT_EQ(ostrel::TimeDelta(), capabilities.implicit_wait_timeout);
  EXPECT_EQ(ostrel::TimeDelta::FromSeconds(10), capabilities.extension_load_timeout);
  EXPECT_EQ(1000, capabilities.perf_logging_prefs.buffer_usage_reporting_interval);
  EXPECT_EQ(kDefaultEnabled, capabilities.perf_logging_prefs.enable_network);
  EXPECT_EQ(-1, capabilities.debugger_address.port());
  EXPECT_FALSE(capabilities.IsAndroid());
  EXPECT_FALSE(capabilities.IsRemoteBrowser());
  EXPECT_TRUE(capabilities.devtools_events_to_log->is_none());
}

TEST(GetVendorOptionsTest, TakesTheFirstDictionaryInKeyPreference) {
  struct Case {
    const char* capabilities;
    const char* expected_marker;  // nullptr: none found.
  } cases[] = {
      {R"({"tesk:halvexOptions":{"m":1},"velmoraOptions":{"m":2},"halvexOptions":{"m":3}})", "1"},
      {R"({"tesk:halvexOptions":"x","velmoraOptions":{"m":2},"halvexOptions":{"m":3}})", "2"},
      {R"({"velmoraOptions":null,"halvexOptions":{"m":3}})", "3"},
      {R"({"halvexOptions":[],"other":{"m":4}})", nullptr},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ostrel::DictionaryValue> capabilities = ReadDict(c.capabilities);
    const ostrel::DictionaryValue* options = nullptr;
    const bool found = GetVendorOptions(*capabilities, &options);
    EXPECT_EQ(c.expected_marker != nullptr, found) << c.capabilities;
    if (!c.expected_marker) {
      EXPECT_EQ(nullptr, options);
      continue;
    }
    ASSERT_TRUE(options);
    int marker = 0;
    EXPECT_TRUE(options->GetInteger("m", &marker));
    EXPECT_EQ(c.expected_marker, std::to_string(marker)) << c.capabilities;
  }
}

struct DialectCase {
  const char* capabilities;
  std::string legacy;  // "" for success.
  std::string w3c;
};

class CapabilitiesDialectTest : public testing::TestWithParam<DialectCase> {};

TEST_P(CapabilitiesDialectTest, ParsesInBothDialects) {
  EXPECT_EQ(GetParam().legacy, ParseMessage(GetParam().capabilities, false)) << GetParam().capabilities;
  EXPECT_EQ(GetParam().w3c, ParseMessage(GetParam().capabilities, true)) << GetParam().capabilities;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CapabilitiesDialectTest,
    testing::Values(
        DialectCase{R"({"unknownKey":1})", "", Refusal({"unrecognized capability: unknownKey"})},
        DialectCase{R"({"setWindowRect":true})", "", Refusal({"unrecognized capability: setWindowRect"})},
        DialectCase{R"({"webauthn:extension:credBlob":{}})", "", ""},
        // Null values are skipped, known keys or not.
        DialectCase{R"({"unknownKey":null,"timeouts":null,"browserName":null})", "", ""},
        DialectCase{R"({"velmoraOptions":{"binary":5}})",
                    Refusal({"cannot parse capability: velmoraOptions", "cannot parse binary", "must be a string"}),
                    Refusal({"unrecognized capability: velmoraOptions"})},
        DialectCase{R"({"halvexOptions":{"args":"x"}})",
                    Refusal({"cannot parse capability: halvexOptions", "cannot parse args", "must be a list"}),
                    Refusal({"unrecognized capability: halvexOptions"})},
        // With a "tesk:halvexOptions" dictionary the other two are not parsed.
        DialectCase{R"({"tesk:halvexOptions":{},"velmoraOptions":{"binary":5}})", "",
                    Refusal({"unrecognized capability: velmoraOptions"})},
        DialectCase{R"({"unexpectedAlertBehaviour":"accept"})", "",
                    Refusal({"unrecognized capability: unexpectedAlertBehaviour"})},
        DialectCase{R"({"unexpectedAlertBehaviour":"sometimes"})",
                    Refusal({"cannot parse capability: unexpectedAlertBehaviour", "invalid 'unhandledPromptBehavior'"}),
                    Refusal({"unrecognized capability: unexpectedAlertBehaviour"})},
        DialectCase{R"({"proxy":{"proxyType":"DIRECT"}})", "",
                    Refusal({"cannot parse capability: proxy", "unrecognized proxy type: DIRECT"})},
        DialectCase{R"({"proxy":{"proxyType":"Bogus"}})",
                    Refusal({"cannot parse capability: proxy", "unrecognized proxy type: bogus"}),
                    Refusal({"cannot parse capability: proxy", "unrecognized proxy type: Bogus"})},
        DialectCase{R"({"networkConnectionEnabled":true})", "",
                    Refusal({"unrecognized capability: networkConnectionEnabled"})},
        DialectCase{R"({"networkConnectionEnabled":true,"tesk:halvexOptions":{"mobileEmulation":{}}})", "", ""},
        DialectCase{R"({"networkConnectionEnabled":1,"halvexOptions":{"mobileEmulation":{}}})",
                    Refusal({"cannot parse capability: networkConnectionEnabled", "must be a boolean"}),
                    Refusal({"unrecognized capability: halvexOptions"})},
        DialectCase{R"({"loggingPrefs":{"browser":"LOUD"}})",
                    Refusal({"cannot parse capability: loggingPrefs", "invalid log level for 'browser' log"}),
                    Refusal({"unrecognized capability: loggingPrefs"})},
        DialectCase{R"({"tesk:loggingPrefs":{"driver":"info"}})",
                    Refusal({"cannot parse capability: tesk:loggingPrefs", "invalid log level for 'driver' log"}),
                    Refusal({"cannot parse capability: tesk:loggingPrefs", "invalid log level for 'driver' log"})},
        // A "tesk:loggingPrefs" dictionary takes the place of "loggingPrefs".
        DialectCase{R"({"tesk:loggingPrefs":{},"loggingPrefs":5})", "",
                    Refusal({"unrecognized capability: loggingPrefs"})},
        DialectCase{R"({"se:options":{"loggingPrefs":{"browser":5},"other":1}})",
                    Refusal({"cannot parse capability: se:options", "cannot parse loggingPrefs",
                             "invalid log level for 'browser' log"}),
                    Refusal({"cannot parse capability: se:options", "cannot parse loggingPrefs",
                             "invalid log level for 'browser' log"})},
        // "se:options" then replaces the other logging keys.
        DialectCase{R"({"se:options":{"loggingPrefs":{}},"tesk:loggingPrefs":5})", "", ""},
        DialectCase{R"({"browserName":""})", Refusal({"cannot parse capability: browserName", "cannot be empty"}),
                    Refusal({"cannot parse capability: browserName", "cannot be empty"})},
        // The first failing key in byte order decides.
        DialectCase{R"({"zzz":1,"browserName":5,"acceptInsecureCerts":"x"})",
                    Refusal({"cannot parse capability: acceptInsecureCerts", "must be a boolean"}),
                    Refusal({"cannot parse capability: acceptInsecureCerts", "must be a boolean"})},
        DialectCase{R"({"webauthn:virtualAuthenticators":"yes"})",
                    Refusal({"cannot parse capability: webauthn:virtualAuthenticators", "must be a boolean"}),
                    Refusal({"cannot parse capability: webauthn:virtualAuthenticators", "must be a boolean"})}));

class CapabilitiesRefusalTest : public testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(CapabilitiesRefusalTest, RefusesInTheW3CDialect) {
  EXPECT_EQ(GetParam().second, ParseMessage(GetParam().first, true)) << GetParam().first;
}

// A refusal by one vendor option.
std::pair<std::string, std::string> OptionRefusal(const std::string& options, const std::string& option,
                                                  const std::string& message) {
  return {WithOptions(options), Refusal({kCannotParseVendorOptions, "cannot parse " + option, message})};
}

// A refusal of the vendor options by their own walk.
std::pair<std::string, std::string> OptionsRefusal(const std::string& options, const std::string& message) {
  return {WithOptions(options), Refusal({kCannotParseVendorOptions, message})};
}

std::pair<std::string, std::string> KeyRefusal(const std::string& capabilities, const std::string& key,
                                               const std::string& message) {
  return {capabilities, Refusal({"cannot parse capability: " + key, message})};
}

INSTANTIATE_TEST_SUITE_P(
    StandardKeys, CapabilitiesRefusalTest,
    testing::Values(
        KeyRefusal(R"({"timeouts":5})", "timeouts", "'timeouts' must be a JSON object"),
        KeyRefusal(R"({"timeouts":{"pageLoad":null}})", "timeouts", "timeout can not be null"),
        KeyRefusal(R"({"timeouts":{"implicit":1.5}})", "timeouts", "value must be a non-negative integer"),
        KeyRefusal(R"({"timeouts":{"implicit":-1}})", "timeouts", "value must be a non-negative integer"),
        KeyRefusal(R"({"timeouts":{"script":9007199254740992}})", "timeouts", "value must be a non-negative integer"),
        KeyRefusal(R"({"timeouts":{"script":"1"}})", "timeouts", "value must be a non-negative integer"),
        // The value is judged before the key.
        KeyRefusal(R"({"timeouts":{"other":null}})", "timeouts", "timeout can not be null"),
        KeyRefusal(R"({"timeouts":{"other":1}})", "timeouts", "unrecognized 'timeouts' option: other"),
        KeyRefusal(R"({"pageLoadStrategy":1})", "pageLoadStrategy", "'pageLoadStrategy' must be a string"),
        KeyRefusal(R"({"pageLoadStrategy":"Eager"})", "pageLoadStrategy", "invalid 'pageLoadStrategy'"),
        KeyRefusal(R"({"unhandledPromptBehavior":true})", "unhandledPromptBehavior",
                   "'unhandledPromptBehavior' must be a string"),
        KeyRefusal(R"({"unhandledPromptBehavior":"accept and dismiss"})", "unhandledPromptBehavior",
                   "invalid 'unhandledPromptBehavior'"),
        KeyRefusal(R"({"proxy":"direct"})", "proxy", "must be a dictionary"),
        KeyRefusal(R"({"proxy":{}})", "proxy", "'proxyType' must be a string"),
        KeyRefusal(R"({"proxy":{"proxyType":"pac"}})", "proxy", "'proxyAutoconfigUrl' must be a string"),
        KeyRefusal(R"({"proxy":{"proxyType":"manual","httpProxy":5}})", "proxy", "'httpProxy' must be a string"),
        KeyRefusal(R"({"proxy":{"proxyType":"manual","socksProxy":"s:1"}})", "proxy",
                   "Specifying 'socksProxy' requires an integer for 'socksVersion'"),
        KeyRefusal(R"({"proxy":{"proxyType":"manual","socksProxy":"s:1","socksVersion":256}})", "proxy",
                   "'socksVersion' must be between 0 and 255"),
        KeyRefusal(R"({"proxy":{"proxyType":"manual","socksProxy":"s:1","socksVersion":-1}})", "proxy",
                   "'socksVersion' must be between 0 and 255"),
        KeyRefusal(R"({"proxy":{"proxyType":"manual","noProxy":["a",1]}})", "proxy",
                   "'noProxy' must be a list of strings"),
        KeyRefusal(R"({"proxy":{"proxyType":"manual","noProxy":5}})", "proxy", "'noProxy' must be a list or a string"),
        KeyRefusal(R"({"tesk:loggingPrefs":[]})", "tesk:loggingPrefs", "must be a dictionary")));

INSTANTIATE_TEST_SUITE_P(
    VendorOptions, CapabilitiesRefusalTest,
    testing::Values(
        KeyRefusal(WithOptions("[]"), kVendorKey, "must be a dictionary"),
        // "androidPackage" makes the kind Android, where "debuggerAddress" has no row.
        OptionsRefusal(R"({"androidPackage":"p","debuggerAddress":"h:1"})",
                       "unrecognized velmora option: debuggerAddress"),
        OptionRefusal(R"({"androidPackage":""})", "androidPackage", "cannot be empty"),
        OptionsRefusal(R"({"androidPackage":"p","useAutomationExtension":false})",
                       "unrecognized velmora option: useAutomationExtension"),
        OptionRefusal(R"({"androidPackage":"p","androidDevToolsPort":0})", "androidDevToolsPort", "must be positive"),
        OptionRefusal(R"({"androidPackage":"p","androidDevToolsPort":65536})", "androidDevToolsPort",
                      "must be less than or equal to 65535"),
        OptionRefusal(R"({"androidPackage":"p","androidDevToolsPort":1.0})", "androidDevToolsPort",
                      "must be an integer"),
        OptionRefusal(R"({"androidPackage":"p","androidUseRunningApp":"yes"})", "androidUseRunningApp",
                      "must be a boolean"),
        // A null "debuggerAddress" still makes the kind remote.
        OptionRefusal(R"({"debuggerAddress":null})", "debuggerAddress", "must be 'host:port'"),
        OptionsRefusal(R"({"debuggerAddress":"h:1","detach":true})", "unrecognized velmora option: detach"),
        OptionsRefusal(R"({"debuggerAddress":"h:1","excludeSwitches":[]})",
                       "unrecognized velmora option: excludeSwitches"),
        OptionsRefusal(R"({"debuggerAddress":"h:1","prefs":{}})", "unrecognized velmora option: prefs"),
        OptionsRefusal(R"({"debuggerAddress":"h:1","mobileEmulation":{}})",
                       "unrecognized velmora option: mobileEmulation"),
        OptionsRefusal(R"({"debuggerAddress":"h:1","loadAsync":true})", "unrecognized velmora option: loadAsync"),
        OptionsRefusal(R"({"androidDeviceSerial":"s"})", "unrecognized velmora option: androidDeviceSerial"),
        // Vendor options do not skip nulls.
        OptionRefusal(R"({"binary":null})", "binary", "must be a string"),
        OptionRefusal(R"({"args":[" \t"]})", "args", "argument is empty"),
        OptionRefusal(R"({"args":["--"]})", "args", "argument is empty"),
        OptionRefusal(R"({"args":["--a",1]})", "args", "each argument must be a string"),
        OptionRefusal(R"({"excludeSwitches":"a"})", "excludeSwitches", "must be a list"),
        OptionRefusal(R"({"excludeSwitches":[1]})", "excludeSwitches", "each switch to be removed must be a string"),
        OptionRefusal(R"({"extensions":[{}]})", "extensions", "each extension must be a base64 encoded string"),
        OptionRefusal(R"({"extensionLoadTimeout":-1})", "extensionLoadTimeout", "must be positive or zero"),
        OptionRefusal(R"({"extensionLoadTimeout":1.5})", "extensionLoadTimeout", "must be an integer"),
        OptionRefusal(R"({"prefs":[]})", "prefs", "must be a dictionary"),
        OptionRefusal(R"({"logPath":1})", "logPath", "must be a string"),
        OptionRefusal(R"({"windowTypes":"page"})", "windowTypes", "must be a list"),
        OptionRefusal(R"({"windowTypes":[2]})", "windowTypes", "each window type must be a string"),
        // The unknown type's own failure (code 13) is the cause.
        std::make_pair(WithOptions(R"({"windowTypes":["page","tab"]})"),
                       Refusal({kCannotParseVendorOptions, "cannot parse windowTypes"}) +
                           "\nfrom unknown error: DevTools returned unknown type:tab"),
        OptionRefusal(R"({"mobileEmulation":[]})", "mobileEmulation", "'mobileEmulation' must be a dictionary"),
        OptionRefusal(R"({"mobileEmulation":{"deviceName":5,"userAgent":"u"}})", "mobileEmulation",
                      "'deviceName' must be used alone"),
        OptionRefusal(R"({"mobileEmulation":{"deviceName":5}})", "mobileEmulation", "'deviceName' must be a string"),
        std::make_pair(WithOptions(R"({"mobileEmulation":{"deviceName":"Phone 0"}})"),
                       Refusal({kCannotParseVendorOptions, "cannot parse mobileEmulation",
                                "'Phone 0' must be a valid device"}) +
                           "\nfrom unknown error: must be a valid device"),
        OptionRefusal(R"({"mobileEmulation":{"deviceMetrics":1}})", "mobileEmulation",
                      "'deviceMetrics' must be a dictionary"),
        OptionRefusal(R"({"mobileEmulation":{"deviceMetrics":{"width":360.0}}})", "mobileEmulation",
                      "'width' must be an integer"),
        OptionRefusal(R"({"mobileEmulation":{"deviceMetrics":{"height":"1"}}})", "mobileEmulation",
                      "'height' must be an integer"),
        OptionRefusal(R"({"mobileEmulation":{"deviceMetrics":{"pixelRatio":"2"}}})", "mobileEmulation",
                      "'pixelRatio' must be a double"),
        OptionRefusal(R"({"mobileEmulation":{"deviceMetrics":{"touch":1,"mobile":1}}})", "mobileEmulation",
                      "'touch' must be a boolean"),
        OptionRefusal(R"({"mobileEmulation":{"deviceMetrics":{"mobile":1}}})", "mobileEmulation",
                      "'mobile' must be a boolean"),
        OptionRefusal(R"({"mobileEmulation":{"userAgent":1}})", "mobileEmulation", "'userAgent' must be a string"),
        OptionRefusal(R"({"mobileEmulation":{"deviceMetrics":{"width":1.5},"userAgent":1}})", "mobileEmulation",
                      "'width' must be an integer")));

INSTANTIATE_TEST_SUITE_P(
    DebuggerAddress, CapabilitiesRefusalTest,
    testing::Values(OptionRefusal(R"({"debuggerAddress":9222})", "debuggerAddress", "must be 'host:port'"),
                    OptionRefusal(R"({"debuggerAddress":"localhost"})", "debuggerAddress", "must be 'host:port'"),
                    OptionRefusal(R"({"debuggerAddress":"a:1:2"})", "debuggerAddress", "must be 'host:port'"),
                    OptionRefusal(R"({"debuggerAddress":"host:0"})", "debuggerAddress", "port must be > 0"),
                    OptionRefusal(R"({"debuggerAddress":"host:"})", "debuggerAddress", "port must be > 0"),
                    OptionRefusal(R"({"debuggerAddress":"host:-5"})", "debuggerAddress", "port must be > 0"),
                    // Stored, such a port would make the session launch a
                    // browser of its own instead of attaching.
                    OptionRefusal(R"({"debuggerAddress":"host:65536"})", "debuggerAddress",
                                  "port must be less than or equal to 65535"),
                    OptionRefusal(R"({"debuggerAddress":"host:99999999999"})", "debuggerAddress",
                                  "port must be less than or equal to 65535"),
                    OptionRefusal(R"({"debuggerAddress":"[::1:9222"})", "debuggerAddress",
                                  "ipv6 address must be terminated with ']'"),
                    OptionRefusal(R"({"debuggerAddress":"[::1]"})", "debuggerAddress", "must be 'host:port'"),
                    OptionRefusal(R"({"debuggerAddress":"[::1]:"})", "debuggerAddress", "must be 'host:port'"),
                    OptionRefusal(R"({"debuggerAddress":"[::1]9222"})", "debuggerAddress", "must be 'host:port'"),
                    OptionRefusal(R"({"debuggerAddress":"[::1]:1:9222"})", "debuggerAddress", "must be 'host:port'")));

INSTANTIATE_TEST_SUITE_P(
    LoggingSettings, CapabilitiesRefusalTest,
    testing::Values(
        std::make_pair(WithOptions(R"({"perfLoggingPrefs":{}})"),
                       Refusal({"perfLoggingPrefs specified, but performance logging was not enabled"})),
        std::make_pair(R"({"tesk:loggingPrefs":{"performance":"OFF"},"tesk:halvexOptions":{"perfLoggingPrefs":{}}})",
                       Refusal({"perfLoggingPrefs specified, but performance logging was not enabled"})),
        std::make_pair(R"({"tesk:loggingPrefs":{"performance":"ALL"},"tesk:halvexOptions":{"perfLoggingPrefs":5}})",
                       Refusal({kCannotParseVendorOptions, "cannot parse perfLoggingPrefs", "must be a dictionary"})),
        std::make_pair(
            R"({"tesk:loggingPrefs":{"performance":"ALL"},"tesk:halvexOptions":{"perfLoggingPrefs":{"enableTimeline":true}}})",
            Refusal({kCannotParseVendorOptions, "cannot parse perfLoggingPrefs",
                     "unrecognized performance logging option: enableTimeline"})),
        std::make_pair(
            R"({"tesk:loggingPrefs":{"performance":"ALL"},"tesk:halvexOptions":{"perfLoggingPrefs":{"bufferUsageReportingInterval":0}}})",
            Refusal({kCannotParseVendorOptions, "cannot parse perfLoggingPrefs",
                     "cannot parse bufferUsageReportingInterval", "must be positive"})),
        std::make_pair(
            R"({"tesk:loggingPrefs":{"performance":"ALL"},"tesk:halvexOptions":{"perfLoggingPrefs":{"enablePage":"yes"}}})",
            Refusal({kCannotParseVendorOptions, "cannot parse perfLoggingPrefs", "cannot parse enablePage",
                     "must be a boolean"})),
        std::make_pair(
            R"({"tesk:loggingPrefs":{"performance":"ALL"},"tesk:halvexOptions":{"perfLoggingPrefs":{"traceCategories":""}}})",
            Refusal({kCannotParseVendorOptions, "cannot parse perfLoggingPrefs", "cannot parse traceCategories",
                     "cannot be empty"})),
        std::make_pair(WithOptions(R"({"devToolsEventsToLog":["Network.dataReceived"]})"),
                       Refusal({"devToolsEventsToLog specified, but devtools events logging was not enabled"})),
        std::make_pair(R"({"tesk:loggingPrefs":{"devtools":"ALL"},"tesk:halvexOptions":{"devToolsEventsToLog":[]}})",
                       Refusal({kCannotParseVendorOptions, "cannot parse devToolsEventsToLog",
                                "list must contain values"})),
        std::make_pair(R"({"tesk:loggingPrefs":{"devtools":"ALL"},"tesk:halvexOptions":{"devToolsEventsToLog":{}}})",
                       Refusal({kCannotParseVendorOptions, "cannot parse devToolsEventsToLog", "must be a list"}))));

TEST(CapabilitiesParseTest, StandardKeysFillTheRecord) {
  Capabilities capabilities;
  ASSERT_EQ("", ParseMessage(R"({"acceptInsecureCerts":true,"browserName":"velmora","browserVersion":"94",
      "platformName":"linux","pageLoadStrategy":"eager","strictFileInteractability":true,"webSocketUrl":true,
      "unhandledPromptBehavior":"accept and notify","webauthn:virtualAuthenticators":true,
      "timeouts":{"implicit":1.0,"pageLoad":1099511627776,"script":null}})",
                             true, &capabilities));
  EXPECT_TRUE(capabilities.accept_insecure_certs);
  EXPECT_EQ("velmora", capabilities.browser_name);
  EXPECT_EQ("94", capabilities.browser_version);
  EXPECT_EQ("linux", capabilities.platform_name);
  EXPECT_EQ("eager", capabilities.page_load_strategy);
  EXPECT_TRUE(capabilities.strict_file_interactability);
  EXPECT_TRUE(capabilities.web_socket_url);
  EXPECT_EQ("accept and notify", capabilities.unhandled_prompt_behavior);
  EXPECT_EQ(ostrel::TimeDelta::FromMilliseconds(1), capabilities.implicit_wait_timeout);
  // Beyond the 32-bit range, within 2^53 - 1 milliseconds.
  EXPECT_EQ(ostrel::TimeDelta::FromMilliseconds(int64_t{1} << 40), capabilities.page_load_timeout);
  EXPECT_TRUE(capabilities.script_timeout.is_max());
  EXPECT_FALSE(capabilities.IsAndroid());
  EXPECT_FALSE(capabilities.IsRemoteBrowser());
}

TEST(CapabilitiesParseTest, LegacyPromptKeyAndFieldsBeforeAFailureStay) {
  Capabilities capabilities;
  EXPECT_EQ("", ParseMessage(R"({"unexpectedAlertBehaviour":"dismiss"})", false, &capabilities));
  EXPECT_EQ("dismiss", capabilities.unhandled_prompt_behavior);

  Capabilities failed;
  EXPECT_NE("", ParseMessage(R"({"acceptInsecureCerts":true,"timeouts":{"implicit":5,"pageLoad":-1}})", true, &failed));
  EXPECT_TRUE(failed.accept_insecure_certs);
  EXPECT_EQ(ostrel::TimeDelta::FromMilliseconds(5), failed.implicit_wait_timeout);
  EXPECT_EQ(Capabilities::kDefaultPageLoadTimeout, failed.page_load_timeout);
}

TEST(CapabilitiesParseTest, ProxyFormsSetSwitches) {
  struct Case {
    const char* proxy;
    bool w3c;
    const char* switches;
  } cases[] = {
      {R"({"proxyType":"direct"})", true, "--no-proxy-server"},
      {R"({"proxyType":"DIRECT"})", false, "--no-proxy-server"},
      {R"({"proxyType":"system"})", true, ""},
      {R"({"proxyType":"pac","proxyAutoconfigUrl":"http://127.0.0.1/p.pac"})", true,
       "--proxy-pac-url=http://127.0.0.1/p.pac"},
      {R"({"proxyType":"autodetect"})", true, "--proxy-auto-detect"},
      {R"({"proxyType":"manual"})", true, ""},
      {R"({"proxyType":"manual","sslProxy":"s:2","httpProxy":"h:1","ftpProxy":null})", true,
       "--proxy-server=http=h:1;https=s:2"},
      {R"({"proxyType":"manual","ftpProxy":"f:3","socksProxy":"k:4","socksVersion":5})", true,
       "--proxy-server=ftp=f:3;socks=socks5://k:4"},
      {R"({"proxyType":"manual","noProxy":["a","b.example"]})", true, "--proxy-bypass-list=a,b.example"},
      {R"({"proxyType":"manual","httpProxy":"h:1","noProxy":"<local>"})", true,
       "--proxy-bypass-list=<local> --proxy-server=http=h:1"},
  };
  for (const Case& c : cases) {
    Capabilities capabilities;
    const std::string json = std::string(R"({"proxy":)") + c.proxy + "}";
    EXPECT_EQ("", ParseMessage(json, c.w3c, &capabilities)) << json;
    EXPECT_EQ(c.switches, capabilities.switches.ToString()) << json;
  }
}

TEST(CapabilitiesParseTest, LaterKeysReplaceSwitchesOfEarlierOnes) {
  Capabilities capabilities;
  // "proxy" sorts before the vendor options, and within them "args" before
  // "mobileEmulation".
  ASSERT_EQ("", ParseMessage(WithOptions(R"({"args":["--proxy-server=mine","user-agent=a","--x=1"," --x=2 "],
      "mobileEmulation":{"userAgent":"b"}})")
                                 .replace(1, 0, R"("proxy":{"proxyType":"manual","httpProxy":"h:1"},)"),
                             true, &capabilities));
  EXPECT_EQ("--proxy-server=mine --user-agent=b --x=2", capabilities.switches.ToString());
}

TEST(CapabilitiesParseTest, DesktopOptionsFillTheRecord) {
  Capabilities capabilities;
  ASSERT_EQ("", ParseMessage(WithOptions(R"({"binary":"/opt/velmora/velmora","detach":true,
      "excludeSwitches":["--enable-logging","enable-logging","disable-popup-blocking"],
      "extensions":["YQ==","Yg=="],"extensionLoadTimeout":2500,"localState":{"a":{"b":1}},
      "prefs":{"download.default_directory":"/tmp"},"logPath":"","minidumpPath":"/tmp/dumps",
      "loadAsync":true,"useAutomationExtension":false,"w3c":true,"windowTypes":["page","webview","page"]})"),
                             true, &capabilities));
  EXPECT_EQ("/opt/velmora/velmora", capabilities.binary.value());
  EXPECT_TRUE(capabilities.detach);
  EXPECT_EQ((std::set<std::string>{"disable-popup-blocking", "enable-logging"}), capabilities.exclude_switches);
  EXPECT_EQ((std::vector<std::string>{"YQ==", "Yg=="}), capabilities.extensions);
  EXPECT_EQ(ostrel::TimeDelta::FromMilliseconds(2500), capabilities.extension_load_timeout);
  ASSERT_TRUE(capabilities.local_state);
  EXPECT_EQ(*ReadDict(R"({"a":{"b":1}})"), *capabilities.local_state);
  ASSERT_TRUE(capabilities.prefs);
  EXPECT_TRUE(capabilities.prefs->HasKey("download.default_directory"));
  EXPECT_EQ("", capabilities.log_path);
  EXPECT_EQ("/tmp/dumps", capabilities.minidump_path);
  EXPECT_EQ((std::set<WebViewType>{WebViewType::kPage, WebViewType::kWebView}), capabilities.window_types);
  EXPECT_FALSE(capabilities.IsAndroid());
  EXPECT_FALSE(capabilities.IsRemoteBrowser());
}

TEST(CapabilitiesParseTest, AndroidOptionsFillTheRecord) {
  Capabilities capabilities;
  ASSERT_EQ("", ParseMessage(WithOptions(R"({"androidPackage":"org.velmora.app","androidActivity":".Main",
      "androidDeviceSerial":"emulator-5554","androidProcess":"org.velmora.app:p","androidExecName":"velmora",
      "androidDeviceSocket":"velmora_devtools_remote","androidUseRunningApp":true,"androidDevToolsPort":9333,
      "args":["--a"],"excludeSwitches":["b"],"binary":5,"extensions":5,"loadAsync":1})"),
                             true, &capabilities));
  EXPECT_TRUE(capabilities.IsAndroid());
  EXPECT_EQ("org.velmora.app", capabilities.android_package);
  EXPECT_EQ(".Main", capabilities.android_activity);
  EXPECT_EQ("emulator-5554", capabilities.android_device_serial);
  EXPECT_EQ("org.velmora.app:p", capabilities.android_process);
  EXPECT_EQ("velmora", capabilities.android_exec_name);
  EXPECT_EQ("velmora_devtools_remote", capabilities.android_device_socket);
  EXPECT_TRUE(capabilities.android_use_running_app);
  EXPECT_EQ(9333, capabilities.android_devtools_port);
  EXPECT_EQ("--a", capabilities.switches.ToString());
  EXPECT_EQ(std::set<std::string>{"b"}, capabilities.exclude_switches);
  // Accepted and dropped.
  EXPECT_TRUE(capabilities.binary.empty());
  EXPECT_TRUE(capabilities.extensions.empty());
}

TEST(CapabilitiesParseTest, DebuggerAddressForms) {
  struct Case {
    const char* address;
    const char* host;
    int port;
  } cases[] = {
      {"127.0.0.1:9222", "127.0.0.1", 9222},
      {"localhost:1", "localhost", 1},
      {" browser.test : 65535 ", "browser.test", 65535},
      {"host:9222abc", "host", 9222},
      {"[::1]:9222", "[::1]", 9222},
      {"[fe80::1%eth0] : 9223", "[fe80::1%eth0]", 9223},
  };
  for (const Case& c : cases) {
    Capabilities capabilities;
    // Options the remote kind accepts and drops.
    const std::string json = WithOptions(
        std::string(R"({"args":["--a"],"binary":"b","extensions":["e"],"debuggerAddress":")") + c.address + R"("})");
    ASSERT_EQ("", ParseMessage(json, true, &capabilities)) << json;
    EXPECT_EQ(c.host, capabilities.debugger_address.host()) << json;
    EXPECT_EQ(c.port, capabilities.debugger_address.port()) << json;
    EXPECT_TRUE(capabilities.IsRemoteBrowser()) << json;
    EXPECT_EQ("", capabilities.switches.ToString()) << json;
    EXPECT_TRUE(capabilities.extensions.empty()) << json;
  }
}

TEST(CapabilitiesParseTest, MobileEmulationByDeviceNameOrMetrics) {
  Capabilities device;
  ASSERT_EQ("", ParseMessage(WithOptions(R"({"mobileEmulation":{"deviceName":"iPhone 7"}})"), true, &device));
  ASSERT_TRUE(device.device_metrics);
  EXPECT_EQ(375, device.device_metrics->width);
  EXPECT_EQ(667, device.device_metrics->height);
  EXPECT_EQ(2.0, device.device_metrics->device_scale_factor);
  EXPECT_TRUE(device.device_metrics->touch);
  EXPECT_TRUE(device.device_metrics->mobile);
  EXPECT_NE(std::string::npos, device.switches.GetSwitchValue("user-agent").find("iPhone"));

  // A preset without a user agent leaves the browser's own; an earlier
  // "user-agent" from "args" stays.
  Capabilities no_agent;
  ASSERT_EQ("", ParseMessage(WithOptions(R"({"args":["--user-agent=mine"],
      "mobileEmulation":{"deviceName":"Laptop with touch"}})"),
                             true, &no_agent));
  ASSERT_TRUE(no_agent.device_metrics);
  EXPECT_EQ(950, no_agent.device_metrics->width);
  EXPECT_EQ("mine", no_agent.switches.GetSwitchValue("user-agent"));

  Capabilities metrics;
  ASSERT_EQ("", ParseMessage(WithOptions(R"({"mobileEmulation":{"deviceMetrics":{"width":360,"height":640,
      "pixelRatio":3,"touch":false,"mobile":false},"userAgent":"agent x","other":1}})"),
                             true, &metrics));
  ASSERT_TRUE(metrics.device_metrics);
  EXPECT_EQ(360, metrics.device_metrics->width);
  EXPECT_EQ(640, metrics.device_metrics->height);
  EXPECT_EQ(3.0, metrics.device_metrics->device_scale_factor);
  EXPECT_FALSE(metrics.device_metrics->touch);
  EXPECT_FALSE(metrics.device_metrics->mobile);
  EXPECT_EQ("--user-agent=\"agent x\"", metrics.switches.ToString());

  Capabilities empty_metrics;
  ASSERT_EQ("", ParseMessage(WithOptions(R"({"mobileEmulation":{"deviceMetrics":{}}})"), true, &empty_metrics));
  ASSERT_TRUE(empty_metrics.device_metrics);
  EXPECT_EQ(0, empty_metrics.device_metrics->width);
  EXPECT_EQ(0.0, empty_metrics.device_metrics->device_scale_factor);
  EXPECT_TRUE(empty_metrics.device_metrics->touch);
  EXPECT_TRUE(empty_metrics.device_metrics->mobile);
  EXPECT_FALSE(empty_metrics.device_metrics->fit_window);
  EXPECT_TRUE(empty_metrics.device_metrics->text_autosizing);

  Capabilities agent_only;
  ASSERT_EQ("", ParseMessage(WithOptions(R"({"mobileEmulation":{"userAgent":"a"}})"), true, &agent_only));
  EXPECT_FALSE(agent_only.device_metrics);
  EXPECT_EQ("a", agent_only.switches.GetSwitchValue("user-agent"));
}

TEST(CapabilitiesParseTest, LoggingSettingsFillTheRecord) {
  Capabilities capabilities;
  ASSERT_EQ("", ParseMessage(R"({"tesk:loggingPrefs":{"performance":"INFO","devtools":"ALL","browser":"SEVERE"},
      "tesk:halvexOptions":{"perfLoggingPrefs":{"enableNetwork":false,"enablePage":true,"traceCategories":"a,b",
      "bufferUsageReportingInterval":250},"devToolsEventsToLog":[1,"Page.loadEventFired"]}})",
                             true, &capabilities));
  EXPECT_EQ((std::map<std::string, LogLevel>{
                {"browser", LogLevel::kSevere}, {"devtools", LogLevel::kAll}, {"performance", LogLevel::kInfo}}),
            capabilities.logging_prefs);
  EXPECT_EQ(kExplicitlyDisabled, capabilities.perf_logging_prefs.enable_network);
  EXPECT_EQ(kExplicitlyEnabled, capabilities.perf_logging_prefs.enable_page);
  EXPECT_EQ("a,b", capabilities.perf_logging_prefs.trace_categories);
  EXPECT_EQ(250, capabilities.perf_logging_prefs.buffer_usage_reporting_interval);
  // The event names are the logger's to judge.
  ASSERT_TRUE(capabilities.devtools_events_to_log->is_list());
  EXPECT_EQ(2u, capabilities.devtools_events_to_log->GetList().size());

  Capabilities legacy;
  ASSERT_EQ("", ParseMessage(R"({"se:options":{"loggingPrefs":{"driver":"DEBUG"}},"loggingPrefs":{"x":"bad"}})", false,
                             &legacy));
  EXPECT_EQ((std::map<std::string, LogLevel>{{"driver", LogLevel::kDebug}}), legacy.logging_prefs);
}

TEST(CapabilitiesParseTest, LegacyDialectReadsBothVendorObjectsIntoOneRecord) {
  Capabilities capabilities;
  // Each object decides its own kind: the second is Android, the first desktop.
  ASSERT_EQ("", ParseMessage(R"({"halvexOptions":{"args":["a=1","b"],"binary":"/x","excludeSwitches":["e1"],
      "extensions":["A"]},"velmoraOptions":{"androidPackage":"p","args":["a=2"],"excludeSwitches":["e2"]}})",
                             false, &capabilities));
  EXPECT_EQ("--a=2 --b", capabilities.switches.ToString());
  EXPECT_EQ("/x", capabilities.binary.value());
  EXPECT_EQ((std::set<std::string>{"e1", "e2"}), capabilities.exclude_switches);
  EXPECT_EQ(std::vector<std::string>{"A"}, capabilities.extensions);
  EXPECT_TRUE(capabilities.IsAndroid());

  Capabilities replaced;
  ASSERT_EQ("", ParseMessage(R"({"halvexOptions":{"binary":"/x","extensions":["A"]},
      "velmoraOptions":{"binary":"/y","extensions":["B"]}})",
                             false, &replaced));
  EXPECT_EQ("/y", replaced.binary.value());
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), replaced.extensions);
}

}  // namespace
