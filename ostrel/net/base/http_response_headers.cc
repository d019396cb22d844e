/*
 * Parses a response head once, in the constructor, into the status line, its code and two stores:
 * lines_ with one entry per header line, and values_ with list headers split at commas. HasHeader
 * and GetNormalizedHeader read lines_, while EnumerateHeader, and HasHeaderValue through it, read
 * values_. Names are lowered when stored, yet lookups still compare without case because callers
 * may pass any spelling.
 */
#include "ostrel/net/base/http_response_headers.h"

#include <algorithm>
#include <array>

#include "ostrel/base/strings/string_util.h"

namespace ostrel::net {
namespace {

constexpr char kHeaderWhitespace[] = " \t";

// Headers whose single values may hold commas (dates, URLs, cookies,
// challenges), so that they are never split.
constexpr std::array<std::string_view, 7> kNonListHeaders = {
    "date", "expires", "last-modified", "location", "proxy-authenticate", "set-cookie", "www-authenticate",
};

// Expects a name that is already lower-cased, since the comparison with the table is exact.
bool IsListHeader(std::string_view lower_name) {
  return std::find(kNonListHeaders.begin(), kNonListHeaders.end(), lower_name) == kNonListHeaders.end();
}

// Splits at commas outside double-quoted strings; parts are trimmed and empty
// ones dropped.
std::vector<std::string> SplitListValue(std::string_view value) {
  std::vector<std::string> parts;
  bool quoted = false;
  size_t begin = 0;
  // Runs one step past the last character so that the final part, which no comma ends, is stored
  // too: "a, b" gives "a" at i = 1 and "b" at i = 4.
  for (size_t i = 0; i <= value.size(); ++i) {
    // The quote marks stay in the part. After an unclosed quote, later commas no longer split.
    if (i < value.size() && value[i] == '"') quoted = !quoted;
    if (i < value.size() && (quoted || value[i] != ',')) continue;
    std::string_view part = TrimString(value.substr(begin, i - begin), kHeaderWhitespace, TRIM_ALL);
    if (!part.empty()) parts.emplace_back(part);
    begin = i + 1;
  }
  return parts;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int ParseResponseCode(std::string_view status_line) {
  if (!StartsWith(status_line, "HTTP/", CompareCase::INSENSITIVE_ASCII)) return 0;
  size_t position = status_line.find(' ');
  if (position == std::string_view::npos) return 0;
  position = status_line.find_first_not_of(' ', position);
  if (position == std::string_view::npos || status_line.size() - position < 3) return 0;
  std::string_view code = status_line.substr(position, 3);
  if (!std::all_of(code.begin(), code.end(), IsDigit)) return 0;
  // The code must end after three digits, so "2000" is refused rather than read as 200.
  if (status_line.size() > position + 3 && status_line[position + 3] != ' ') return 0;
  return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

}  // namespace

HttpResponseHeaders::HttpResponseHeaders(std::string_view raw_headers) {
  bool first = true;
  size_t begin = 0;
  while (begin < raw_headers.size()) {
    size_t end = raw_headers.find('\n', begin);
    if (end == std::string_view::npos) end = raw_headers.size();
    std::string_view line = raw_headers.substr(begin, end - begin);
    begin = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The first line is taken as the status line even when it is empty; only later empty lines end
    // the block.
    if (first) {
      status_line_ = line;
      response_code_ = ParseResponseCode(line);
      first = false;
      continue;
    }
    if (line.empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = ToLowerASCII(TrimString(line.substr(0, colon), kHeaderWhitespace, TRIM_ALL));
    if (name.empty()) continue;
    std::string value(TrimString(line.substr(colon + 1), kHeaderWhitespace, TRIM_ALL));
    // A list header without a value adds nothing to values_ but still gets its entry in lines_, so
    // HasHeader finds it while EnumerateHeader does not.
    if (IsListHeader(name)) {
      for (std::string& part : SplitListValue(value)) values_.push_back({name, std::move(part)});
    } else {
      values_.push_back({name, value});
    }
    // Name and value are moved only here, after values_ has taken its copies.
    lines_.push_back({std::move(name), std::move(value)});
  }
}

bool HttpResponseHeaders::HasHeader(std::string_view name) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [name](const Header& header) { return EqualsCaseInsensitiveASCII(header.lower_name, name); });
}

bool HttpResponseHeaders::GetNormalizedHeader(std::string_view name, std::string* value) const {
  bool found = false;
  value->clear();
  for (const Header& header : lines_) {
    if (!EqualsCaseInsensitiveASCII(header.lower_name, name)) continue;
    // The separator depends on found, not on the text so far, so an empty first line followed by
    // "a" gives ", a".
    if (found) value->append(", ");
    value->append(header.value);
    found = true;
  }
  return found;
}

bool HttpResponseHeaders::EnumerateHeader(size_t* iterator, std::string_view name, std::string* value) const {
  // The iterator is an index into values_, which holds the values of all headers, so an
  // enumeration must keep to one name. When nothing is left, *value keeps its old content.
  for (size_t i = *iterator; i < values_.size(); ++i) {
    if (!EqualsCaseInsensitiveASCII(values_[i].lower_name, name)) continue;
    *value = values_[i].value;
    *iterator = i + 1;
    return true;
  }
  *iterator = values_.size();
  return false;
}

bool HttpResponseHeaders::HasHeaderValue(std::string_view name, std::string_view value) const {
  size_t iterator = 0;
  std::string candidate;
  while (EnumerateHeader(&iterator, name, &candidate)) {
    if (EqualsCaseInsensitiveASCII(candidate, value)) return true;
  }
  return false;
}

}  // namespace ostrel::net
