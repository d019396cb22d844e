#include "velmoradriver/net/message_id.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using Kind = MessageId::Kind;

// The longest spelling of "id" in JSON: both letters as \u escapes.
constexpr size_t kMaxIdKeySpelling = 12;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Scanner {
 public:
  explicit Scanner(std::string_view json) : pos_(json.data()), end_(json.data() + json.size()) {}

  MessageId Scan() {
    SkipWhitespace();
    if (!Consume('{')) return {};
    SkipWhitespace();
    if (Consume('}')) return {Kind::kAbsent};
    while (true) {
      const char* key_start = pos_ + 1;
      if (!Peek('"') || !SkipString()) return {};
      const std::string_view key(key_start, static_cast<size_t>(pos_ - 1 - key_start));
      SkipWhitespace();
      if (!Consume(':')) return {};
      SkipWhitespace();
      if (IsIdKey(key)) return ReadIdValue();
      if (!SkipValue()) return {};
      SkipWhitespace();
      if (Consume('}')) return {Kind::kAbsent};
      if (!Consume(',')) return {};
      SkipWhitespace();
    }
  }

 private:
  bool Peek(char c) const { return pos_ != end_ && *pos_ == c; }

  bool Consume(char c) {
    if (!Peek(c)) return false;
    ++pos_;
    return true;
  }

  void SkipWhitespace() {
    while (pos_ != end_ && (*pos_ == ' ' || *pos_ == '\n' || *pos_ == '\r' || *pos_ == '\t')) ++pos_;
  }

  // At the opening quote; ends after the closing one. Long strings (a
  // screenshot's data) are passed over by memchr from quote to quote.
  bool SkipString() {
    ++pos_;
    while (true) {
      const void* quote = std::memchr(pos_, '"', static_cast<size_t>(end_ - pos_));
      if (!quote) return false;
      const char* at = static_cast<const char*>(quote);
      size_t backslashes = 0;
      while (at - backslashes > pos_ && *(at - backslashes - 1) == '\\') ++backslashes;
      pos_ = at + 1;
      if (backslashes % 2 == 0) return true;
    }
  }

  // Any value, without checking more of its grammar than finding its end
  // needs: strings, and the brackets of nested containers.
  bool SkipValue() {
    if (pos_ == end_) return false;
    if (*pos_ == '"') return SkipString();
    if (*pos_ != '{' && *pos_ != '[') {
      const char* start = pos_;
      while (pos_ != end_ && *pos_ != ',' && *pos_ != '}' && *pos_ != ']' && *pos_ != ' ' && *pos_ != '\n' &&
             *pos_ != '\r' && *pos_ != '\t')
        ++pos_;
      return pos_ != start;
    }
    size_t depth = 0;
    while (pos_ != end_) {
      const char c = *pos_;
      if (c == '"') {
        if (!SkipString()) return false;
        continue;
      }
      ++pos_;
      if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return true;
      }
    }
    return false;
  }

  // Whether a key's raw text (between its quotes) spells "id", escapes
  // included.
  static bool IsIdKey(std::string_view raw) {
    if (raw == "id") return true;
    if (raw.size() > kMaxIdKeySpelling || raw.find('\\') == std::string_view::npos) return false;
    std::string key;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\') {
        key += raw[i];
        continue;
      }
      // Only a \u escape can spell a letter.
      if (i + 5 >= raw.size() || raw[i + 1] != 'u') return false;
      unsigned code = 0;
      for (size_t j = i + 2; j < i + 6; ++j) {
        const char c = raw[j];
        code <<= 4;
        if (IsDigit(c))
          code |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
          code |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
          code |= static_cast<unsigned>(c - 'A' + 10);
        else
          return false;
      }
      if (code >= 0x80) return false;
      key += static_cast<char>(code);
      i += 5;
    }
    return key == "id";
  }

  // A JSON integer within the range of int is kInteger; any other value is
  // kOther, as the full parse would not yield an int either.
  MessageId ReadIdValue() {
    const bool negative = Consume('-');
    if (pos_ == end_ || !IsDigit(*pos_)) return {Kind::kOther};
    if (*pos_ == '0' && pos_ + 1 != end_ && IsDigit(pos_[1])) return {Kind::kOther};
    int64_t magnitude = 0;
    while (pos_ != end_ && IsDigit(*pos_)) {
      magnitude = magnitude * 10 + (*pos_ - '0');
      if (magnitude > static_cast<int64_t>(INT_MAX) + 1) return {Kind::kOther};
      ++pos_;
    }
    if (pos_ != end_ && (*pos_ == '.' || *pos_ == 'e' || *pos_ == 'E')) return {Kind::kOther};
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT_MAX || value < INT_MIN) return {Kind::kOther};
    return {Kind::kInteger, static_cast<int>(value)};
  }

  const char* pos_;
  const char* const end_;
};

}  // namespace

MessageId ReadMessageId(std::string_view json) { return Scanner(json).Scan(); }
