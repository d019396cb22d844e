/*
 * Splits, joins and edits paths as text. The local helpers work on views of the stored string and
 * return views or offsets, with npos standing for no extension; the methods build new objects from
 * these and leave the original unchanged. Extension(), RemoveExtension() and ReplaceExtension()
 * share ExtensionStart() and so agree on where an extension begins, while FinalExtension() looks
 * at the last dot alone.
 */
#include "ostrel/base/files/file_path.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <ostream>

namespace ostrel {
namespace {

constexpr std::string_view::size_type npos = std::string_view::npos;

std::string_view TruncateAtNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Keeps a lone root: "///" -> "/".
std::string_view StripTrailingSeparators(std::string_view path) {
  while (path.size() > 1 && path.back() == FilePath::kSeparator) path.remove_suffix(1);
  return path;
}

// The returned views point into `path`, which must outlive them. Empty pieces are skipped, so
// "/a//b/" gives "a" and "b".
std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(FilePath::kSeparator, start);
    if (end == npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Offset in `path` of the base name's last extension dot, or npos.
size_t FinalExtensionStart(std::string_view path) {
  size_t base_start = path.rfind(FilePath::kSeparator);
  base_start = base_start == npos ? 0 : base_start + 1;
  // Searching the base name alone keeps dots in directory names out: in "/x.d/a.gz" the base
  // starts at 5, its dot is at 1, and the result is 6. After a trailing separator the base is
  // empty and has no extension.
  std::string_view base = path.substr(base_start);
  // The last dot of ".." is at offset 1, so the leading-dot test below would not catch it.
  if (base == FilePath::kCurrentDirectory || base == FilePath::kParentDirectory) return npos;
  size_t dot = base.rfind(FilePath::kExtensionSeparator);
  if (dot == npos || dot == 0) return npos;
  return base_start + dot;
}

bool IsCompressionSuffix(std::string_view extension) {
  static constexpr std::array<std::string_view, 5> kSuffixes = {".gz", ".z", ".bz", ".bz2", ".xz"};
  std::string lower(extension);
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
  // above 127 can have as plain char.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(kSuffixes.begin(), kSuffixes.end(), lower) != kSuffixes.end();
}

// In "a.tar.gz" the dots are at 5 and 1, so the inner extension has 5 - 1 - 1 = 3 characters and
// the result is 1, for ".tar.gz". In "report.backup.gz" they are at 13 and 6; 6 characters exceed
// the limit of 4, so just ".gz" counts.
size_t ExtensionStart(std::string_view path) {
  size_t final_start = FinalExtensionStart(path);
  if (final_start == npos || !IsCompressionSuffix(path.substr(final_start))) return final_start;
  size_t inner_start = FinalExtensionStart(path.substr(0, final_start));
  constexpr size_t kMaxInnerExtensionLength = 4;
  if (inner_start == npos || final_start - inner_start - 1 > kMaxInnerExtensionLength) return final_start;
  return inner_start;
}

std::string ExtensionAt(const std::string& path, size_t start) {
  return start == npos ? std::string() : path.substr(start);
}

}  // namespace

FilePath::FilePath(std::string_view path) : path_(TruncateAtNul(path)) {}

FilePath FilePath::Append(std::string_view component) const {
  component = TruncateAtNul(component);
  while (!component.empty() && component.front() == kSeparator) component.remove_prefix(1);
  if (component.empty()) return *this;
  if (path_.empty() || path_ == kCurrentDirectory) return FilePath(component);
  std::string joined(StripTrailingSeparators(path_));
  // After stripping, the root alone still ends in a separator; this test makes "/" and "a" give
  // "/a" rather than "//a".
  if (joined.back() != kSeparator) joined += kSeparator;
  joined += component;
  return FilePath(joined);
}

FilePath FilePath::Append(const FilePath& component) const { return Append(component.value()); }

// Paths are bytes here, so ASCII text needs no conversion.
FilePath FilePath::AppendASCII(std::string_view component) const { return Append(component); }

FilePath FilePath::DirName() const {
  std::string_view path = StripTrailingSeparators(path_);
  size_t last = path.rfind(kSeparator);
  if (last == npos) return FilePath(kCurrentDirectory);
  // Stripping again handles repeated separators: "a//b" is cut to "a/" and then "a". For "/a"
  // nothing is left, which means the root. An empty path gives ".".
  std::string_view dir = StripTrailingSeparators(path.substr(0, last));
  return FilePath(dir.empty() ? std::string_view("/") : dir);
}

FilePath FilePath::BaseName() const {
  std::string_view path = StripTrailingSeparators(path_);
  // The root needs its own case, since the text after its separator is empty.
  if (path.size() == 1 && path.front() == kSeparator) return FilePath(path);
  size_t last = path.rfind(kSeparator);
  return FilePath(last == npos ? path : path.substr(last + 1));
}

std::string FilePath::FinalExtension() const { return ExtensionAt(path_, FinalExtensionStart(path_)); }

std::string FilePath::Extension() const { return ExtensionAt(path_, ExtensionStart(path_)); }

FilePath FilePath::RemoveExtension() const {
  size_t start = ExtensionStart(path_);
  return start == npos ? *this : FilePath(std::string_view(path_).substr(0, start));
}

FilePath FilePath::ReplaceExtension(std::string_view extension) const {
  if (!extension.empty() && extension.front() == kExtensionSeparator) extension.remove_prefix(1);
  FilePath stem = RemoveExtension();
  const FilePath base = stem.BaseName();
  // These stems are returned without the new extension, which would otherwise turn "a/" into
  // "a/.txt". The empty test must precede back(), which needs a non-empty string.
  if (extension.empty() || base.empty() || base.value() == kCurrentDirectory || base.value() == kParentDirectory ||
      stem.path_.back() == kSeparator) {
    return stem;
  }
  return FilePath(stem.path_ + kExtensionSeparator + std::string(extension));
}

bool FilePath::IsAbsolute() const { return !path_.empty() && path_.front() == kSeparator; }

bool FilePath::ReferencesParent() const {
  std::vector<std::string_view> parts = SplitComponents(path_);
  // Whole components are compared, so a name such as "a..b" does not count.
  return std::find(parts.begin(), parts.end(), kParentDirectory) != parts.end();
}

std::vector<std::string> FilePath::GetComponents() const {
  std::vector<std::string> components;
  // SplitComponents drops separators, so the root is added here to keep absolute and relative
  // paths apart.
  if (IsAbsolute()) components.emplace_back(1, kSeparator);
  for (std::string_view part : SplitComponents(path_)) components.emplace_back(part);
  return components;
}

std::ostream& operator<<(std::ostream& out, const FilePath& path) { return out << path.value(); }

}  // namespace ostrel
