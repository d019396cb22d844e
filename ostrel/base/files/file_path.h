#ifndef OSTREL_BASE_FILES_FILE_PATH_H_
#define OSTREL_BASE_FILES_FILE_PATH_H_

#include <compare>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// A POSIX path held as bytes. Pure string manipulation: nothing here touches
// the file system. A path never holds a NUL byte; text from a NUL on is
// dropped, as the system calls would drop it.
class FilePath {
 public:
  static constexpr char kSeparator = '/';
  static constexpr char kExtensionSeparator = '.';
  static constexpr std::string_view kCurrentDirectory = ".";
  static constexpr std::string_view kParentDirectory = "..";

  FilePath() = default;
  explicit FilePath(std::string_view path);

  const std::string& value() const { return path_; }
  bool empty() const { return path_.empty(); }

  // This path with `component` after one separator. An empty or "." base
  // gives `component` itself; leading separators of `component` are dropped,
  // so the result stays below this path.
  FilePath Append(std::string_view component) const;
  FilePath Append(const FilePath& component) const;
  FilePath AppendASCII(std::string_view component) const;

  // "/a/b/" -> "/a"; "b" -> "."; "/" -> "/".
  FilePath DirName() const;
  // "/a/b/" -> "b"; "/" -> "/".
  FilePath BaseName() const;

  // The last extension with its dot (".gz"), or "" when the base name has
  // none. A base name's leading dot (".profile") starts no extension.
  std::string FinalExtension() const;
  // As FinalExtension, but a compression suffix after a short extension
  // counts together with it (".tar.gz").
  std::string Extension() const;
  FilePath RemoveExtension() const;
  // `extension` with or without its leading dot; "" just removes it.
  FilePath ReplaceExtension(std::string_view extension) const;

  bool IsAbsolute() const;
  // True when any component is "..".
  bool ReferencesParent() const;
  // "/a//b/" -> {"/", "a", "b"}.
  std::vector<std::string> GetComponents() const;

  friend bool operator==(const FilePath&, const FilePath&) = default;
  friend std::strong_ordering operator<=>(const FilePath&, const FilePath&) = default;

 private:
  std::string path_;
};

std::ostream& operator<<(std::ostream& out, const FilePath& path);

}  // namespace ostrel

#endif  // OSTREL_BASE_FILES_FILE_PATH_H_
