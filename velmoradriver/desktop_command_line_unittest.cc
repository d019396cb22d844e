/*
 * Runs PrepareDesktopLaunch on real files and checks the resulting arguments, the profile on disk
 * and what stays behind; no browser is started. The fixture points TMPDIR at a directory of its
 * own before each test, so the directories the code makes land where the tests can count them. The
 * two table-driven tests build new Capabilities for each row, while the others adjust the
 * fixture's.
 */
#include "velmoradriver/desktop_command_line.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/files/file_enumerator.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/strings/base64.h"
#include "tests/support/scoped_log_capture.h"
#include "tests/support/test_zip_archive.h"
#include "velmoradriver/capabilities.h"

namespace {

using ostrel::FilePath;
using testing::ElementsAre;
using testing::HasSubstr;

// The 22 switches of the fixed tables, in name order, as the command line
// writes them.
const std::vector<std::string> kTableSwitches = {
    "--allow-elevated-browser",
    "--allow-pre-commit-input",
    "--disable-background-networking",
    "--disable-client-side-phishing-detection",
    "--disable-default-apps",
    "--disable-hang-monitor",
    "--disable-popup-blocking",
    "--disable-prompt-on-repost",
    "--disable-sync",
    "--disable-update",
    "--disable-usage-statistics-question",
    "--disable-varlen-profile-migration",
    "--enable-automation",
    "--enable-tessit-features=ShadowDOMV0",
    "--log-level=0",
    "--no-default-browser-check",
    "--no-first-run",
    "--no-service-autorun",
    "--password-store=basic",
    "--ran-launcher",
    "--test-type=webdriver",
    "--use-mock-keychain",
};

// Temporary directories go to a private TMPDIR, so that a test can see that
// nothing is left behind; the binary is a file there.
class DesktopCommandLineTest : public testing::Test {
 protected:
  void SetUp() override {
    // Remembered before it is overwritten, so that TearDown can put it back.
    if (const char* old = getenv("TMPDIR")) old_tmpdir_ = old;
    ASSERT_TRUE(tmpdir_.CreateUnique());
    // Comes after the fixture's own directory is made, which therefore lies under the old TMPDIR,
    // and before the code under test makes any.
    setenv("TMPDIR", tmpdir_.GetPath().value().c_str(), 1);
    binary_ = tmpdir_.GetPath().Append("velmora");
    // An empty file is enough, as a given binary is only checked for existence and never run here.
    ASSERT_TRUE(ostrel::WriteFile(binary_, ""));
    capabilities_.binary = binary_;
  }
  void TearDown() override {
    if (old_tmpdir_) {
      setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      // TMPDIR was not set before the test, and setting it to an empty string would not be the
      // same.
      unsetenv("TMPDIR");
    }
  }

  // The switches of the command line (without the program and plain
  // arguments).
  static std::vector<std::string> SwitchArgs(const DesktopLaunchSetup& setup) {
    std::vector<std::string> argv = setup.command.GetArgv();
    std::vector<std::string> switches;
    // Starts at 1 to skip the program path.
    for (size_t i = 1; i < argv.size(); ++i) {
      // With start position 0, rfind can match only at the beginning, so this is a prefix test;
      // "data:," is left out.
      if (argv[i].rfind("--", 0) == 0) switches.push_back(argv[i]);
    }
    return switches;
  }
  // Compares whole arguments: "--enable-logging" does not match "--enable-logging=v1", which lets
  // a row expect one and rule out the other.
  static bool Holds(const std::vector<std::string>& args, const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
  }
  // Entries of TMPDIR besides the binary.
  int TmpdirEntries() {
    int count = 0;
    ostrel::FileEnumerator entries(tmpdir_.GetPath(), false,
                                   ostrel::FileEnumerator::FILES | ostrel::FileEnumerator::DIRECTORIES);
    // The comparison adds 1 for each entry other than the binary and 0 for the binary itself; an
    // empty path ends the listing.
    for (FilePath path = entries.Next(); !path.empty(); path = entries.Next()) count += path != binary_;
    return count;
  }

  // Empty when TMPDIR was unset, which is different from set to an empty string.
  std::optional<std::string> old_tmpdir_;
  ostrel::OwnedTempDir tmpdir_;
  FilePath binary_;
  Capabilities capabilities_;
};

TEST_F(DesktopCommandLineTest, DefaultsWithATemporaryProfile) {
  DesktopLaunchSetup setup;
  ASSERT_TRUE(PrepareDesktopLaunch(capabilities_, &setup).IsOk());
  EXPECT_EQ(setup.devtools_port, 0);
  EXPECT_EQ(setup.command.GetProgram(), binary_);
  EXPECT_EQ(setup.user_data_dir, setup.user_data_dir_temp_dir.GetPath());
  // Shows that the profile was made directly in the private TMPDIR, on which the count at the end
  // relies.
  EXPECT_EQ(setup.user_data_dir.DirName(), tmpdir_.GetPath());
  EXPECT_TRUE(ostrel::PathExists(setup.user_data_dir.Append("Default").Append("Preferences")));
  EXPECT_TRUE(ostrel::PathExists(setup.user_data_dir.Append("First Run")));
  EXPECT_TRUE(setup.extension_dir.IsValid());  // made even without extensions
  EXPECT_TRUE(setup.extension_bg_pages.empty());

  std::vector<std::string> expected = kTableSwitches;
  // Has no value because the driver option enable-halvex-logs is not set; with it the switch would
  // read "--enable-logging=stderr".
  expected.push_back("--enable-logging");
  expected.push_back("--remote-debugging-port=0");
  expected.push_back("--user-data-dir=" + setup.user_data_dir.value());
  // Only the switches are sorted. The program is put in front and the plain argument at the end
  // afterwards, giving 22 + 3 switches and 27 arguments in all.
  std::sort(expected.begin(), expected.end());
  expected.insert(expected.begin(), binary_.value());
  expected.push_back("data:,");
  EXPECT_EQ(setup.command.GetArgv(), expected);

  // Copied, since the assignment below replaces the path in setup.
  const FilePath profile = setup.user_data_dir;
  // Assigning a fresh setup makes the old one let go of its two temporary directories, so the
  // profile and the extension directory are both gone.
  setup = DesktopLaunchSetup();
  EXPECT_FALSE(ostrel::PathExists(profile));
  EXPECT_EQ(TmpdirEntries(), 0);
}

TEST_F(DesktopCommandLineTest, CapabilitiesChangeTheSwitches) {
  // Each row names arguments that must and must not appear, spelled exactly as on the command
  // line. The expected port is 0 for the pipe form too, because no port switch is parsed there.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> excluded;
    bool accept_insecure_certs;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    int devtools_port;
  } cases[] = {
      {"a capability switch replaces a default",
       {"--enable-logging=v1", "log-level=3"},
       {},
       false,
       {"--enable-logging=v1", "--log-level=3"},
       {"--enable-logging", "--log-level=0"},
       0},
      {"excluded defaults are removed",
       {},
       {"disable-popup-blocking", "enable-logging"},
       false,
       {"--enable-automation"},
       {"--disable-popup-blocking", "--enable-logging"},
       0},
      {"an excluded switch the user gives stays",
       {"--disable-sync"},
       {"disable-sync"},
       false,
       {"--disable-sync"},
       {},
       0},
      {"a fixed port", {"--remote-debugging-port=9222"}, {}, false, {"--remote-debugging-port=9222"}, {}, 9222},
      {"port 0 is as if none was given",
       {"--remote-debugging-port=0"},
       {},
       false,
       {"--remote-debugging-port=0"},
       {},
       0},
      {"the pipe form gets no port",
       {"--remote-debugging-pipe"},
       {},
       false,
       {"--remote-debugging-pipe"},
       {"--remote-debugging-port=0"},
       0},
      {"insecure certificates", {}, {}, true, {"--ignore-certificate-errors"}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Capabilities capabilities;
    capabilities.binary = binary_;
    // Accepts arguments with or without the leading dashes: the first row gives "log-level=3" and
    // expects "--log-level=3".
    for (const std::string& arg : c.args) capabilities.switches.SetUnparsedSwitch(arg);
    capabilities.exclude_switches.insert(c.excluded.begin(), c.excluded.end());
    capabilities.accept_insecure_certs = c.accept_insecure_certs;
    DesktopLaunchSetup setup;
    ASSERT_TRUE(PrepareDesktopLaunch(capabilities, &setup).IsOk());
    const std::vector<std::string> switches = SwitchArgs(setup);
    for (const std::string& arg : c.present) EXPECT_TRUE(Holds(switches, arg)) << arg;
    for (const std::string& arg : c.absent) EXPECT_FALSE(Holds(switches, arg)) << arg;
    EXPECT_EQ(setup.devtools_port, c.devtools_port);
  }
}

TEST_F(DesktopCommandLineTest, ExcludingUserDataDirOnlyWarns) {
  // Neither exclusion can work, since the driver adds both switches after it has applied the
  // exclusions.
  capabilities_.exclude_switches = {"remote-debugging-port", "user-data-dir"};
  ScopedLogCapture warnings(ostrel::logging::LOGGING_WARNING);
  DesktopLaunchSetup setup;
  ASSERT_TRUE(PrepareDesktopLaunch(capabilities_, &setup).IsOk());
  EXPECT_TRUE(setup.user_data_dir_temp_dir.IsValid());
  EXPECT_TRUE(Holds(SwitchArgs(setup), "--remote-debugging-port=0"));
  // The order follows the two log statements in BuildSwitches, not the order of the names in the
  // set.
  EXPECT_THAT(warnings.captured(), ElementsAre("excluding user-data-dir switch is not supported",
                                               "excluding remote-debugging-port switch is not supported"));
}

TEST_F(DesktopCommandLineTest, AUsersProfileIsUsedAndKept) {
  const FilePath profile = tmpdir_.GetPath().Append("mine");
  ASSERT_TRUE(ostrel::CreateDirectory(profile));
  // Looks like the file of an earlier run on port 1234. No port is asked for below, so it has to
  // be removed.
  ASSERT_TRUE(ostrel::WriteFile(profile.Append("DevToolsActivePort"), "1234\n/devtools/browser/x\n"));
  capabilities_.switches.SetSwitch("user-data-dir", profile.value());
  {
    DesktopLaunchSetup setup;
    ASSERT_TRUE(PrepareDesktopLaunch(capabilities_, &setup).IsOk());
    EXPECT_EQ(setup.user_data_dir, profile);
    // The holder is empty, so destroying the setup can't delete the user's directory.
    EXPECT_TRUE(setup.user_data_dir_temp_dir.GetPath().empty());
    EXPECT_TRUE(setup.command.GetArgs().empty());  // no "data:,"
    EXPECT_TRUE(Holds(SwitchArgs(setup), "--user-data-dir=" + profile.value()));
    EXPECT_FALSE(ostrel::PathExists(profile.Append("DevToolsActivePort")));
    // Shows that the driver writes its state into a user's profile as well.
    EXPECT_TRUE(ostrel::PathExists(profile.Append("Local State")));
  }
  // Checked again after the setup's destruction: the profile stays, with what the driver wrote
  // into it.
  EXPECT_TRUE(ostrel::PathExists(profile.Append("Local State")));
}

TEST_F(DesktopCommandLineTest, AFixedPortKeepsTheOldPortFile) {
  const FilePath profile = tmpdir_.GetPath().Append("mine");
  ASSERT_TRUE(ostrel::CreateDirectory(profile));
  ASSERT_TRUE(ostrel::WriteFile(profile.Append("DevToolsActivePort"), "1234\n"));
  capabilities_.switches.SetSwitch("user-data-dir", profile.value());
  // Makes devtools_port 9222 instead of 0, and the removal step runs only for 0.
  capabilities_.switches.SetSwitch("remote-debugging-port", "9222");
  DesktopLaunchSetup setup;
  ASSERT_TRUE(PrepareDesktopLaunch(capabilities_, &setup).IsOk());
  EXPECT_TRUE(ostrel::PathExists(profile.Append("DevToolsActivePort")));
}

TEST_F(DesktopCommandLineTest, ExtensionsAreUnpackedAndLoaded) {
  // The smallest archive the test needs: a manifest alone, whose background page should come back
  // as the single entry of extension_bg_pages.
  const std::string zip = MakeZipArchive({{"manifest.json", R"({"background":{"page":"p.html"}})"}});
  capabilities_.extensions = {ostrel::Base64Encode(zip)};
  // A path of the user's own must be kept and come first, with the unpacked extension added after
  // a comma.
  capabilities_.switches.SetSwitch("load-extension", "/own");
  DesktopLaunchSetup setup;
  Status status = PrepareDesktopLaunch(capabilities_, &setup);
  ASSERT_TRUE(status.IsOk()) << status.message();
  const std::string value = setup.command.GetSwitchValueNative("load-extension");
  // Only the beginning is compared, because the rest of the unpacked directory's name is not
  // fixed.
  EXPECT_THAT(value, testing::StartsWith("/own," + setup.extension_dir.GetPath().value() + "/extension_"));
  ASSERT_EQ(setup.extension_bg_pages.size(), 1u);
  EXPECT_THAT(setup.extension_bg_pages[0], testing::EndsWith("/p.html"));
}

TEST_F(DesktopCommandLineTest, FailuresAndWhatTheyLeave) {
  // The rows fail at different depths. Bad ports and the empty profile path are refused before any
  // file is touched, and the missing binary before a directory is made. The two extension rows
  // fail when the temporary profile already exists, so they are the ones that put the cleanup to
  // the test.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> excluded;
    std::vector<std::string> extensions;
    // Without a value the row uses the fixture's binary, so that it gets past the lookup and
    // reaches the failure it is about.
    std::optional<std::string> binary;
    StatusCode code;
    std::string message;
  } cases[] = {
      {"port out of range",
       {"--remote-debugging-port=65536"},
       {},
       {},
       {},
       kUnknownError,
       "remote-debugging-port flag has invalid value: 65536"},
      {"port not a number",
       {"--remote-debugging-port=abc"},
       {},
       {},
       {},
       kUnknownError,
       "remote-debugging-port flag has invalid value: abc"},
      {"negative port",
       {"--remote-debugging-port=-1"},
       {},
       {},
       {},
       kUnknownError,
       "remote-debugging-port flag has invalid value: -1"},
      {"missing binary", {}, {}, {}, "/no/such/velmora", kUnknownError, "no velmora binary at /no/such/velmora"},
      {"empty user data dir", {"--user-data-dir="}, {}, {}, {}, kInvalidArgument, "user data dir can not be empty"},
      {"load-extension excluded with extensions",
       {},
       {"load-extension"},
       {"UEsFBg=="},
       {},
       kUnknownError,
       "cannot exclude load-extension switch when extensions are specified"},
      {"a bad extension",
       {},
       {},
       {"%"},
       {},
       kSessionNotCreated,
       "cannot process extension #1\nfrom unknown error: cannot base64 decode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Capabilities capabilities;
    capabilities.binary = c.binary ? FilePath(*c.binary) : binary_;
    for (const std::string& arg : c.args) capabilities.switches.SetUnparsedSwitch(arg);
    capabilities.exclude_switches.insert(c.excluded.begin(), c.excluded.end());
    capabilities.extensions = c.extensions;
    {
      // Lives in a block of its own so that its destructor has run before the directory is
      // counted.
      DesktopLaunchSetup setup;
      Status status = PrepareDesktopLaunch(capabilities, &setup);
      EXPECT_EQ(status.code(), c.code);
      // A substring is enough, as the full message starts with the text of its status code, such
      // as "unknown error: ".
      EXPECT_THAT(status.message(), HasSubstr(c.message));
    }
    // Only the fixture's binary may be left, also when the failure came after the profile was
    // made.
    EXPECT_EQ(TmpdirEntries(), 0);
  }
}

TEST_F(DesktopCommandLineTest, AnEmptyUserDataDirTouchesNoFile) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  // With an empty directory the port file's path would be relative to the working directory.
  // Moving there puts a file of that name within reach of a wrong deletion.
  ASSERT_EQ(chdir(tmpdir_.GetPath().value().c_str()), 0);
  ASSERT_TRUE(ostrel::WriteFile(tmpdir_.GetPath().Append("DevToolsActivePort"), "9\n"));
  capabilities_.switches.SetSwitch("user-data-dir", "");
  DesktopLaunchSetup setup;
  // The error comes before the removal step, which would otherwise run, as no port is given.
  EXPECT_EQ(PrepareDesktopLaunch(capabilities_, &setup).code(), kInvalidArgument);
  EXPECT_TRUE(ostrel::PathExists(tmpdir_.GetPath().Append("DevToolsActivePort")));
  // Goes back before the fixture deletes the directory the test is standing in.
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(DesktopCommandLineTest, TheBrowserIsFoundOnPathWhenNoBinaryIsGiven) {
  const char* old_path = getenv("PATH");
  // Copied into a string because the pointer from getenv may no longer be valid after setenv.
  const std::string saved = old_path ? old_path : "";
  const FilePath bin = tmpdir_.GetPath().Append("bin");
  ASSERT_TRUE(ostrel::CreateDirectory(bin));
  // Limits PATH to a directory that is still empty, so the first search finds nothing there.
  setenv("PATH", bin.value().c_str(), 1);
  // An empty path makes FindBinary search instead of checking the given file.
  capabilities_.binary = FilePath();
  DesktopLaunchSetup setup;
  EXPECT_EQ(PrepareDesktopLaunch(capabilities_, &setup).message(), "unknown error: cannot find Velmora binary");
  ASSERT_TRUE(ostrel::WriteFile(bin.Append("velmora"), "#!/bin/sh\n"));
  ASSERT_TRUE(ostrel::SetPosixFilePermissions(bin.Append("velmora"), 0755));
  // The same setup can be used again, since the first call failed before it had set the command or
  // made a directory.
  ASSERT_TRUE(PrepareDesktopLaunch(capabilities_, &setup).IsOk());
  EXPECT_EQ(setup.command.GetProgram(), bin.Append("velmora"));
  setenv("PATH", saved.c_str(), 1);
}

TEST_F(DesktopCommandLineTest, AnOldPortFileThatCannotBeRemoved) {
  const FilePath profile = tmpdir_.GetPath().Append("busy");
  // A directory with something in it takes the file's place, so the deletion fails without any
  // running browser or change of permissions.
  ASSERT_TRUE(ostrel::CreateDirectory(profile.Append("DevToolsActivePort").Append("in the way")));
  EXPECT_EQ(RemoveOldDevToolsActivePortFile(profile).message(),
            "unknown error: Could not remove old devtools port file. Perhaps the given user-data-dir at " +
                profile.value() + " is still attached to a running Velmora or Ostrel process");
  // Here not even the profile directory exists, and that still counts as nothing left to remove.
  EXPECT_TRUE(RemoveOldDevToolsActivePortFile(tmpdir_.GetPath().Append("none")).IsOk());
}

}  // namespace
