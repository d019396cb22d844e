/*
 * Tests of how FilePath splits, joins and compares paths; none of them creates a file, so the
 * expected values depend on the text alone. Most walk a table of inputs and results and stream the
 * input into the message, so that a failing row names itself.
 */
#include "ostrel/base/files/file_path.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace ostrel {
namespace {

struct PathCase {
  const char* path;
  const char* expected;
};

TEST(FilePathTest, DirNameAndBaseName) {
  // A trailing separator does not count as an empty last component: "/a/b/" gives "/a" just as
  // "/a/b" does. The root is its own parent, and a bare name or an empty path has the parent ".".
  const PathCase dir_cases[] = {
      {"/a/b", "/a"}, {"/a/b/", "/a"}, {"a//b", "a"}, {"/a", "/"},      {"/", "/"},
      {"///", "/"},   {"b", "."},      {"", "."},     {"a/b/c", "a/b"},
  };
  for (const PathCase& c : dir_cases) EXPECT_EQ(FilePath(c.path).DirName().value(), c.expected) << c.path;

  const PathCase base_cases[] = {
      {"/a/b", "b"}, {"/a/b/", "b"}, {"/", "/"}, {"b", "b"}, {"", ""}, {"a/..", ".."},
  };
  for (const PathCase& c : base_cases) EXPECT_EQ(FilePath(c.path).BaseName().value(), c.expected) << c.path;
}

TEST(FilePathTest, AppendJoinsWithOneSeparator) {
  // A component that starts with a separator is still joined, so "/a" + "/b" is "/a/b" and not
  // "/b". A base of "" or "." vanishes from the result.
  const struct {
    const char* base;
    const char* component;
    const char* expected;
  } cases[] = {
      {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/", "b", "/b"},      {"", "b", "b"},        {".", "b", "b"},
      {"/a", "", "/a"},    {"/a", "/b", "/a/b"}, {"a", "b/c", "a/b/c"}, {"/a//", "b", "/a/b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FilePath(c.base).Append(c.component).value(), c.expected) << c.base << " + " << c.component;
  }
  EXPECT_EQ(FilePath("/a").Append(FilePath("b")).AppendASCII("c"), FilePath("/a/b/c"));
}

TEST(FilePathTest, NulEndsThePath) {
  // The length 5 carries the NUL and the "/b" after it into the string; a plain literal would
  // already end at the NUL and prove nothing.
  EXPECT_EQ(FilePath(std::string("/a\0/b", 5)).value(), "/a");
  EXPECT_EQ(FilePath("/d").Append(std::string("x\0y", 3)).value(), "/d/x");
}

TEST(FilePathTest, Extensions) {
  // Extension() keeps ".tar.gz" together where FinalExtension() gives ".gz", and RemoveExtension()
  // strips the longer form. A leading dot starts no extension, so ".profile" stays whole.
  const struct {
    const char* path;
    const char* final_extension;
    const char* extension;
    const char* without_extension;
  } cases[] = {
      {"/a/file.txt", ".txt", ".txt", "/a/file"},
      {"archive.tar.gz", ".gz", ".tar.gz", "archive"},
      {"photo.final.GZ", ".GZ", ".GZ", "photo.final"},  // "final" is too long to pair
      {"v1.2.zip", ".zip", ".zip", "v1.2"},
      {".profile", "", "", ".profile"},
      {".Velmora.abc123", ".abc123", ".abc123", ".Velmora"},
      {"dir.d/file", "", "", "dir.d/file"},
      {"..", "", "", ".."},
      {"noext", "", "", "noext"},
  };
  for (const auto& c : cases) {
    FilePath path(c.path);
    EXPECT_EQ(path.FinalExtension(), c.final_extension) << c.path;
    EXPECT_EQ(path.Extension(), c.extension) << c.path;
    EXPECT_EQ(path.RemoveExtension().value(), c.without_extension) << c.path;
  }
}

TEST(FilePathTest, ReplaceExtension) {
  EXPECT_EQ(FilePath("/a/f.txt").ReplaceExtension("json").value(), "/a/f.json");
  EXPECT_EQ(FilePath("/a/f.txt").ReplaceExtension(".json").value(), "/a/f.json");
  EXPECT_EQ(FilePath("/a/f").ReplaceExtension("json").value(), "/a/f.json");
  EXPECT_EQ(FilePath("/a/f.txt").ReplaceExtension("").value(), "/a/f");
  // With ".." at the end, or a trailing separator, the path comes back unchanged.
  EXPECT_EQ(FilePath("/a/..").ReplaceExtension("x").value(), "/a/..");
  EXPECT_EQ(FilePath("/a/").ReplaceExtension("x").value(), "/a/");
}

TEST(FilePathTest, ComponentsAndParentReferences) {
  EXPECT_EQ(FilePath("/a//b/").GetComponents(), (std::vector<std::string>{"/", "a", "b"}));
  EXPECT_EQ(FilePath("a/b").GetComponents(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(FilePath("").GetComponents().empty());

  // Only a whole component equal to ".." counts; "a..b" and "..." merely contain the dots.
  const struct {
    const char* path;
    bool references_parent;
  } cases[] = {
      {"..", true},    {"a/../b", true}, {"/a/..", true},    {"../a", true},
      {"a..b", false}, {"...", false},   {"a/..b/c", false}, {"/a/b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FilePath(c.path).ReferencesParent(), c.references_parent) << c.path;
}

TEST(FilePathTest, AbsolutenessAndOrdering) {
  EXPECT_TRUE(FilePath("/a").IsAbsolute());
  EXPECT_FALSE(FilePath("a/b").IsAbsolute());
  EXPECT_FALSE(FilePath().IsAbsolute());
  EXPECT_TRUE(FilePath().empty());
  EXPECT_LT(FilePath("/a"), FilePath("/b"));
  EXPECT_NE(FilePath("/a"), FilePath("/a/"));
}

}  // namespace
}  // namespace ostrel
