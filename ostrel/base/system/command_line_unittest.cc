/*
 * Checks how CommandLine parses, edits and writes back arguments, mostly on local objects built
 * from literal vectors. Parsed input is read through the switch map, the value getters and the
 * plain arguments, and GetArgv then shows the order in which the parts are written out. The last
 * test differs: it sets the process-wide instance through Init, and that state stays for the rest
 * of the process.
 */
#include "ostrel/base/system/command_line.h"

#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace ostrel {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

TEST(CommandLineTest, ParsesSwitchesWithAndWithoutValuesAndKeepsArgumentsInOrder) {
  const CommandLine command_line(CommandLine::StringVector{"/bin/prog", "--a", "first", "--b=1", "--c=x=y", "-v",
                                                           "--Port=9515", "--b=2", "--empty=", "--", "--e", "second"});
  EXPECT_EQ(command_line.GetProgram(), FilePath("/bin/prog"));
  // The map sorts names by byte value, so "Port" comes before "a". "--b=1" then "--b=2" leaves
  // "2", and "--c=x=y" splits at its first "=", giving "x=y".
  EXPECT_THAT(command_line.GetSwitches(),
              ElementsAre(Pair("Port", "9515"), Pair("a", ""), Pair("b", "2"), Pair("c", "x=y"), Pair("empty", "")));
  EXPECT_TRUE(command_line.HasSwitch("a"));
  EXPECT_TRUE(command_line.HasSwitch("empty"));
  EXPECT_FALSE(command_line.HasSwitch("port"));  // names are case-sensitive
  EXPECT_FALSE(command_line.HasSwitch("v"));     // one dash makes a plain argument
  EXPECT_FALSE(command_line.HasSwitch("e"));     // after "--"
  EXPECT_EQ(command_line.GetSwitchValueASCII("c"), "x=y");
  EXPECT_EQ(command_line.GetSwitchValueASCII("a"), "");
  EXPECT_EQ(command_line.GetSwitchValueASCII("absent"), "");
  EXPECT_THAT(command_line.GetArgs(), ElementsAre("first", "-v", "--e", "second"));
}

TEST(CommandLineTest, GetArgvPutsSwitchesFirstAndGuardsDashedArguments) {
  const CommandLine::StringVector argv = {"prog", "plain", "--x=1", "--", "--y", "-"};
  const CommandLine command_line(argv);
  // "--y" and "-" begin with a dash, so a "--" is written before "plain"; without it, "--y" would
  // be read back as a switch.
  EXPECT_THAT(command_line.GetArgv(), ElementsAre("prog", "--x=1", "--", "plain", "--y", "-"));

  // Read back, the written form means the same.
  const CommandLine reparsed(command_line.GetArgv());
  EXPECT_EQ(reparsed.GetSwitches(), command_line.GetSwitches());
  EXPECT_EQ(reparsed.GetArgs(), command_line.GetArgs());

  // The "--" in the input is not kept: neither "a" nor "b" begins with a dash, so none is written.
  EXPECT_THAT(CommandLine(CommandLine::StringVector{"prog", "a", "--", "b"}).GetArgv(), ElementsAre("prog", "a", "b"));
}

TEST(CommandLineTest, AppendsSwitchesBeforeArgumentsAndKeepsOwnDashes) {
  CommandLine command_line(FilePath("/usr/bin/browser"));
  command_line.AppendArg("data:,");
  command_line.AppendSwitch("headless");
  command_line.AppendSwitchASCII("user-data-dir", "/tmp/profile");
  // The name keeps its single dash and is looked up as "-a". Parsed again, "-a=1" would be a plain
  // argument, not a switch.
  command_line.AppendSwitchASCII("-a", "1");
  command_line.AppendSwitchASCII("--already-dashed", "");
  command_line.AppendSwitchASCII("log-level", "");
  command_line.AppendSwitchASCII("js-flags", "--expose-gc --x=1");

  EXPECT_THAT(command_line.GetArgv(),
              ElementsAre("/usr/bin/browser", "--headless", "--user-data-dir=/tmp/profile", "-a=1", "--already-dashed",
                          "--log-level", "--js-flags=--expose-gc --x=1", "data:,"));
  // Nothing is quoted, so the blank inside the js-flags value looks the same as the blanks between
  // arguments.
  EXPECT_EQ(command_line.GetCommandLineString(),
            "/usr/bin/browser --headless --user-data-dir=/tmp/profile -a=1 --already-dashed --log-level "
            "--js-flags=--expose-gc --x=1 data:,");
  EXPECT_EQ(command_line.GetSwitchValueASCII("-a"), "1");
  EXPECT_TRUE(command_line.HasSwitch("--already-dashed"));
  EXPECT_TRUE(command_line.HasSwitch("log-level"));
  EXPECT_THAT(command_line.GetArgs(), ElementsAre("data:,"));
}

TEST(CommandLineTest, RemoveSwitchDropsEveryOccurrence) {
  CommandLine command_line(CommandLine::StringVector{"prog", "--keep", "--drop=1", "arg", "--drop=2"});
  command_line.RemoveSwitch("drop");
  command_line.RemoveSwitch("never-there");
  EXPECT_FALSE(command_line.HasSwitch("drop"));
  EXPECT_THAT(command_line.GetArgv(), ElementsAre("prog", "--keep", "arg"));
}

TEST(CommandLineTest, AsciiValueAccessRefusesOtherBytes) {
  // The last two bytes are one non-ASCII character in UTF-8; the native getter returns them
  // unchanged.
  const CommandLine command_line(CommandLine::StringVector{"prog", "--name=caf\xC3\xA9"});
  EXPECT_EQ(command_line.GetSwitchValueASCII("name"), "");
  EXPECT_EQ(command_line.GetSwitchValueNative("name"), "caf\xC3\xA9");
}

TEST(CommandLineTest, EmptyArgvGivesAnEmptyProgram) {
  EXPECT_TRUE(CommandLine(0, nullptr).GetProgram().empty());
  // The program always takes the first place, so the result is one empty string, not an empty
  // vector.
  EXPECT_THAT(CommandLine(CommandLine::StringVector{}).GetArgv(), ElementsAre(""));
}

TEST(CommandLineTest, ProcessCommandLineIsSetOnce) {
  const char* const first[] = {"velmoradriver", "--port=9515", "--verbose"};
  const char* const second[] = {"other", "--port=1"};
  // Holds only if nothing earlier in this process has called Init.
  EXPECT_FALSE(CommandLine::InitializedForCurrentProcess());
  EXPECT_TRUE(CommandLine::Init(3, first));
  EXPECT_TRUE(CommandLine::InitializedForCurrentProcess());
  EXPECT_FALSE(CommandLine::Init(2, second));
  const CommandLine* current = CommandLine::ForCurrentProcess();
  EXPECT_EQ(current->GetSwitchValueASCII("port"), "9515");
  EXPECT_TRUE(current->HasSwitch("verbose"));
  EXPECT_EQ(current, CommandLine::ForCurrentProcess());
}

}  // namespace
}  // namespace ostrel
