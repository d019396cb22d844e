/*
 * Turns JSON text into a tree of Value objects, or into an error code with line, column and
 * message. Read and ReadWithError go through ReadAndReturnValueWithError, which runs one Parser
 * per text. There ParseValue picks a parse method by the next byte, and the container methods call
 * back into it while the cursor moves forward. Items of open containers wait on shared stacks, and
 * strings that need decoding are built in one scratch buffer. The first failure records its code
 * and position and unwinds the recursion; Parse alone turns that position into line and column.
 */
#include "ostrel/base/json/json_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "ostrel/base/json/json_string_scan.h"
#include "ostrel/base/strings/utf8.h"

namespace ostrel {

namespace {

using json_internal::FindSpecialJsonByte;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a byte that is no hex digit, because 0 is a valid digit. Letters continue after
// the ten digits, so 'b' gives 1 + 10 = 11.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// UTF-16 writes code points above U+FFFF as a high unit followed by a low one. The ranges do not
// overlap, so the order of a pair can be checked.
bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A recursive-descent parser over the whole text. Strings without escapes are taken straight from
// the input, so a long string costs one bulk scan and one copy.
class Parser {
 public:
  // Borrows the bytes of |json|, which must outlive the Parser. |begin_| stays at the first byte
  // so that error positions can be worked out, while |pos_| moves.
  Parser(std::string_view json, int options)
      : begin_(json.data()), pos_(json.data()), end_(json.data() + json.size()), options_(options) {}

  JsonReader::ValueWithError Parse() {
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    // Only the cursor skips the mark, not |begin_|, so its three bytes count in the columns of the
    // first line: a bad byte right after it is reported in column 4.
    if (end_ - pos_ >= 3 && std::memcmp(pos_, kByteOrderMark, 3) == 0) pos_ += 3;
    std::unique_ptr<Value> root = ParseValue();
    if (root) {
      SkipWhitespace();
      // Whitespace may follow the root; anything else discards the finished tree, so a text such
      // as "[1] x" yields no value.
      if (pos_ != end_) root = Fail(JsonReader::JSON_UNEXPECTED_DATA_AFTER_ROOT, pos_);
    }
    JsonReader::ValueWithError result;
    if (root) {
      result.value = std::move(root);
      return result;
    }
    result.error_code = error_;
    // Counts the newlines before the error, so an error at a newline byte belongs to the line
    // which that byte ends. "\r\n" counts once.
    result.error_line = 1 + static_cast<int>(std::count(begin_, error_pos_, '\n'));
    // The backward search finds the last newline before the error, and base() of that reverse
    // iterator points just past it. Without a newline it yields |begin_|.
    const char* line_start =
        std::find(std::make_reverse_iterator(error_pos_), std::make_reverse_iterator(begin_), '\n').base();
    result.error_column = 1 + static_cast<int>(error_pos_ - line_start);
    result.error_message = "Line: " + std::to_string(result.error_line) +
                           ", column: " + std::to_string(result.error_column) + ", " +
                           JsonReader::ErrorCodeToString(error_);
    return result;
  }

 private:
  // The result of a failed parse step, whichever kind that step returns.
  struct Failure {
    operator bool() const { return false; }
    template <typename T>
    operator std::unique_ptr<T>() const {
      return nullptr;
    }
  };

  // Records the error, for the caller to return.
  Failure Fail(JsonReader::JsonParseError error, const char* at) {
    // A second call would overwrite the first error, so callers must return as soon as a step
    // fails, without calling Fail again.
    error_ = error;
    error_pos_ = at;
    return {};
  }

  bool AllowsTrailingCommas() const { return options_ & JSON_ALLOW_TRAILING_COMMAS; }
  bool ReplacesInvalidCharacters() const { return options_ & JSON_REPLACE_INVALID_CHARACTERS; }

  void SkipWhitespace() {
    while (pos_ != end_ && (*pos_ == ' ' || *pos_ == '\n' || *pos_ == '\r' || *pos_ == '\t')) ++pos_;
  }

  // Skips whitespace; true when |c| follows, which is then consumed.
  bool Consume(char c) {
    // Whitespace is skipped even when the answer is false, which leaves |pos_| on the byte that
    // did not match. Callers report that position: in {"a" 1} the missing colon is reported at the
    // 1, column 6.
    SkipWhitespace();
    if (pos_ == end_ || *pos_ != c) return false;
    ++pos_;
    return true;
  }

  std::unique_ptr<Value> ParseValue() {
    SkipWhitespace();
    if (pos_ == end_) return Fail(JsonReader::JSON_UNEXPECTED_TOKEN, pos_);
    switch (*pos_) {
      case '{':
        return ParseDictionary();
      case '[':
        return ParseList();
      case '"': {
        std::string_view text;
        if (!ParseString(&text)) return nullptr;
        return std::make_unique<Value>(text);
      }
      case 't':
        return ParseLiteral("true", Value(true));
      case 'f':
        return ParseLiteral("false", Value(false));
      case 'n':
        return ParseLiteral("null", Value());
      default:
        // ParseNumber relies on this test, as it reads its first byte without checking for the
        // end. A leading '+' or '.' is refused below.
        if (*pos_ == '-' || IsDigit(*pos_)) return ParseNumber();
        return Fail(JsonReader::JSON_UNEXPECTED_TOKEN, pos_);
    }
  }

  std::unique_ptr<Value> ParseLiteral(std::string_view literal, Value&& value) {
    // The length test comes first so that memcmp stays inside the text. What follows the word is
    // not looked at: in "truex" the x is left for the caller to refuse.
    if (static_cast<size_t>(end_ - pos_) < literal.size() || std::memcmp(pos_, literal.data(), literal.size()) != 0)
      return Fail(JsonReader::JSON_SYNTAX_ERROR, pos_);
    pos_ += literal.size();
    return std::make_unique<Value>(std::move(value));
  }

  // Enters a container at |pos_|; false (with the error set) beyond the nesting limit.
  bool EnterContainer() {
    // Counts before testing, so 200 open containers pass and the bracket of the 201st is reported.
    // This also bounds the recursion between ParseValue and the container methods.
    if (++depth_ > kJsonMaxNestingDepth) {
      Fail(JsonReader::JSON_TOO_MUCH_NESTING, pos_);
      return false;
    }
    ++pos_;
    return true;
  }

  // After an item of a container: consumes "," (true in |more|) or the closing bracket. False
  // with the error set when neither follows, or when a refused trailing comma does.
  bool ParseSeparator(char closing, bool* more) {
    if (Consume(',')) {
      // Kept for the error position, because looking for the closing bracket moves |pos_| past
      // whitespace.
      const char* comma = pos_ - 1;
      *more = !Consume(closing);
      // When trailing commas are allowed, the closing bracket is already consumed and |more| is
      // false, so the container ends. In [1,,] the second comma leaves |more| true and ParseValue
      // then fails on it.
      if (!*more && !AllowsTrailingCommas()) {
        Fail(JsonReader::JSON_TRAILING_COMMA, comma);
        return false;
      }
      return true;
    }
    *more = false;
    if (Consume(closing)) return true;
    Fail(JsonReader::JSON_SYNTAX_ERROR, pos_);
    return false;
  }

  // Containers collect their items on a stack shared by all levels and take them in one
  // allocation of the exact size when they close.
  std::unique_ptr<Value> ParseDictionary() {
    if (!EnterContainer()) return nullptr;
    // Entries below |first| belong to enclosing dictionaries. Nested dictionaries take theirs off
    // before they return, so at the closing bracket everything from |first| up is this
    // dictionary's own.
    const size_t first = entry_stack_.size();
    bool more = !Consume('}');
    while (more) {
      SkipWhitespace();
      if (pos_ == end_ || *pos_ != '"') {
        // The cast is needed because isalpha is undefined for negative char values. {a: 1} gets
        // the error about quoting, while {1: 2} or a missing key gets the general one.
        bool unquoted = pos_ != end_ && (std::isalpha(static_cast<unsigned char>(*pos_)) || *pos_ == '_');
        return Fail(unquoted ? JsonReader::JSON_UNQUOTED_DICTIONARY_KEY : JsonReader::JSON_UNEXPECTED_TOKEN, pos_);
      }
      std::string_view key;
      if (!ParseString(&key)) return nullptr;
      // Taken now: the key may sit in the scratch buffer, which parsing the value reuses.
      entry_stack_.emplace_back(std::string(key), nullptr);
      if (!Consume(':')) return Fail(JsonReader::JSON_SYNTAX_ERROR, pos_);
      std::unique_ptr<Value> value = ParseValue();
      if (!value) return nullptr;
      // Looks the entry up again instead of holding a reference across ParseValue, since nested
      // dictionaries may have reallocated the stack. They have removed their own entries by now,
      // so the top one is again the entry of this key.
      entry_stack_[entry_stack_.size() - 1].second = std::move(value);
      if (!ParseSeparator('}', &more)) return nullptr;
    }
    // Failed paths skip this and leave the stacks untrimmed, which has no effect because nothing
    // is parsed after an error.
    --depth_;
    // Repeated keys are still separate entries at this point, in the order of the text.
    return std::make_unique<DictionaryValue>(TakeFromStack(&entry_stack_, first));
  }

  std::unique_ptr<Value> ParseList() {
    if (!EnterContainer()) return nullptr;
    // For [1,[2,3]] the stack holds 1, 2, 3 when the inner list closes. Its |first| is 1, so it
    // takes 2 and 3, and the outer list then pushes the inner one next to the 1.
    const size_t first = item_stack_.size();
    bool more = !Consume(']');
    while (more) {
      std::unique_ptr<Value> value = ParseValue();
      if (!value) return nullptr;
      item_stack_.push_back(std::move(value));
      if (!ParseSeparator(']', &more)) return nullptr;
    }
    --depth_;
    return std::make_unique<ListValue>(TakeFromStack(&item_stack_, first));
  }

  template <typename Item>
  static std::vector<Item> TakeFromStack(std::vector<Item>* stack, size_t first) {
    std::vector<Item> items(std::make_move_iterator(stack->begin() + static_cast<std::ptrdiff_t>(first)),
                            std::make_move_iterator(stack->end()));
    // Drops the moved-from items. The stack keeps its capacity, so later containers can reuse the
    // memory.
    stack->resize(first);
    return items;
  }

  // Parses the string starting at the quote at |pos_|. |text| points into the input when the
  // string needs no decoding, else into the scratch buffer (valid until the next string).
  bool ParseString(std::string_view* text) {
    const char* opening_quote = pos_++;
    // |run| starts the bytes not copied yet; |pos_| is where the scan resumes. Valid non-ASCII
    // sequences move only |pos_| and stay in the run, while escapes and replaced bytes flush the
    // run to |scratch_| and restart it behind them. For "ab\ncd" the buffer receives ab, the
    // newline, and cd at the closing quote.
    const char* run = pos_;
    bool decoded = false;
    scratch_.clear();
    for (;;) {
      const char* p = FindSpecialJsonByte(pos_, end_);
      // Reported at the opening quote rather than at the end of the text: ["abc gives column 2.
      if (p == end_) return Fail(JsonReader::JSON_UNTERMINATED_STRING, opening_quote);
      unsigned char c = static_cast<unsigned char>(*p);
      if (c == '"') {
        pos_ = p + 1;
        if (!decoded) {
          *text = std::string_view(run, static_cast<size_t>(p - run));
        } else {
          scratch_.append(run, p);
          *text = scratch_;
        }
        return true;
      }
      // Raw newlines and tabs are refused as well, and JSON_REPLACE_INVALID_CHARACTERS does not
      // change that.
      if (c < 0x20) return Fail(JsonReader::JSON_CONTROL_CHARACTER, p);
      if (c == '\\') {
        scratch_.append(run, p);
        decoded = true;
        pos_ = p;
        if (!ParseEscape()) return false;
        run = pos_;
        continue;
      }
      const Utf8Sequence sequence = DecodeUtf8(p, end_);
      if (sequence.valid) {
        pos_ = p + sequence.length;
        continue;
      }
      if (!ReplacesInvalidCharacters()) return Fail(JsonReader::JSON_UNSUPPORTED_ENCODING, p);
      scratch_.append(run, p);
      decoded = true;
      AppendUtf8(kUnicodeReplacementCharacter, &scratch_);
      // For an invalid sequence |length| is the number of bytes that this one replacement stands
      // for.
      pos_ = p + sequence.length;
      run = pos_;
    }
  }

  // Reads the four hex digits of a \u escape at |p|; -1 when they are not all there.
  int ReadHex4(const char* p) const {
    if (end_ - p < 4) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      int digit = HexDigitValue(p[i]);
      if (digit < 0) return -1;
      // The first digit is the most significant: 20ac goes through 2, 32 and 522 to 8364, which is
      // 0x20AC.
      value = value * 16 + digit;
    }
    return value;
  }

  // Decodes the escape at |pos_| (its backslash) into the scratch buffer and moves past it.
  bool ParseEscape() {
    const char* backslash = pos_;
    // A backslash that is the last byte of the text therefore counts as an invalid escape, not as
    // an unterminated string.
    if (end_ - pos_ < 2) return Fail(JsonReader::JSON_INVALID_ESCAPE, backslash);
    char kind = pos_[1];
    pos_ += 2;
    switch (kind) {
      case '"':
      case '\\':
      case '/':
        scratch_.push_back(kind);
        return true;
      case 'b':
        scratch_.push_back('\b');
        return true;
      case 'f':
        scratch_.push_back('\f');
        return true;
      case 'n':
        scratch_.push_back('\n');
        return true;
      case 'r':
        scratch_.push_back('\r');
        return true;
      case 't':
        scratch_.push_back('\t');
        return true;
      case 'u':
        return ParseUnicodeEscape(backslash);
      default:
        return Fail(JsonReader::JSON_INVALID_ESCAPE, backslash);
    }
  }

  // |pos_| is just past "\u". Joins a surrogate pair written as two escapes.
  bool ParseUnicodeEscape(const char* backslash) {
    int unit = ReadHex4(pos_);
    if (unit < 0) return Fail(JsonReader::JSON_INVALID_ESCAPE, backslash);
    pos_ += 4;
    uint32_t code_point = static_cast<uint32_t>(unit);
    if (IsHighSurrogate(code_point) && end_ - pos_ >= 6 && pos_[0] == '\\' && pos_[1] == 'u') {
      int low = ReadHex4(pos_ + 2);
      if (low >= 0 && IsLowSurrogate(static_cast<uint32_t>(low))) {
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
        pos_ += 6;
      }
    }
    // A joined pair is at least 0x10000 and passes. What remains is a half without its partner,
    // which has no valid UTF-8 form.
    if (IsHighSurrogate(code_point) || IsLowSurrogate(code_point)) {
      if (!ReplacesInvalidCharacters()) return Fail(JsonReader::JSON_INVALID_ESCAPE, backslash);
      code_point = kUnicodeReplacementCharacter;
    }
    AppendUtf8(code_point, &scratch_);
    return true;
  }

  // Skips a run of digits; false when there is none.
  bool SkipDigits() {
    const char* start = pos_;
    while (pos_ != end_ && IsDigit(*pos_)) ++pos_;
    return pos_ != start;
  }

  std::unique_ptr<Value> ParseNumber() {
    const char* start = pos_;
    if (*pos_ == '-') ++pos_;
    // A leading zero is the whole integer part, so [01] reads the number 0 and then fails at the
    // 1, where a comma or bracket is due.
    if (pos_ != end_ && *pos_ == '0') {
      ++pos_;
    } else if (!SkipDigits()) {
      return Fail(JsonReader::JSON_INVALID_NUMBER, start);
    }
    bool integral = true;
    if (pos_ != end_ && *pos_ == '.') {
      ++pos_;
      integral = false;
      if (!SkipDigits()) return Fail(JsonReader::JSON_INVALID_NUMBER, start);
    }
    if (pos_ != end_ && (*pos_ == 'e' || *pos_ == 'E')) {
      ++pos_;
      integral = false;
      if (pos_ != end_ && (*pos_ == '+' || *pos_ == '-')) ++pos_;
      if (!SkipDigits()) return Fail(JsonReader::JSON_INVALID_NUMBER, start);
    }
    if (integral) {
      int value;
      // A value outside int is reported as an error and falls through to the double below:
      // 2147483647 stays an integer, 2147483648 does not. -0 becomes the integer 0 and loses its
      // sign.
      auto [end, error] = std::from_chars(start, pos_, value);
      if (error == std::errc() && end == pos_) return std::make_unique<Value>(value);
    }
    double value;
    auto [end, error] = std::from_chars(start, pos_, value);
    // from_chars gives the same error for too large and too small and leaves |value| unset, so the
    // two are told apart here and zero is assigned by hand.
    if (error == std::errc::result_out_of_range) {
      // Too small a magnitude reads as zero; too large has no double.
      if (!IsUnderflow(start)) return Fail(JsonReader::JSON_INVALID_NUMBER, start);
      value = *start == '-' ? -0.0 : 0.0;
    } else if (error != std::errc() || end != pos_) {
      return Fail(JsonReader::JSON_INVALID_NUMBER, start);
    }
    return std::make_unique<Value>(value);
  }

  // For a number in [start, pos_) out of the range of doubles: whether its magnitude is below one,
  // judged from the decimal exponent of its first significant digit.
  bool IsUnderflow(const char* start) const {
    const char* p = start + (*start == '-');
    // Digits between the first significant one and the point add one each, so 1234 gives 3; zeros
    // after the point subtract one each. Only the sign of the total matters, and numbers outside
    // the range of doubles lie hundreds of powers of ten away from one. 1e-400 gives 0 - 400, an
    // underflow; 1e400 gives 400, an overflow.
    int64_t exponent_of_first_digit = 0;
    bool seen_significant = false;
    bool after_point = false;
    for (; p != pos_ && *p != 'e' && *p != 'E'; ++p) {
      if (*p == '.') {
        after_point = true;
      } else if (!seen_significant && *p != '0') {
        seen_significant = true;
      } else if (seen_significant && !after_point) {
        ++exponent_of_first_digit;
      } else if (!seen_significant && after_point) {
        --exponent_of_first_digit;
      }
    }
    if (p != pos_) {
      int64_t exponent = 0;
      // from_chars does not accept a leading '+', so it is stepped over. ParseNumber has already
      // made sure that digits follow.
      auto result = std::from_chars(p + 1 + (p[1] == '+'), pos_, exponent);
      // An exponent too long for 64 bits outweighs the digits counted so far, so its sign alone
      // decides.
      if (result.ec == std::errc::result_out_of_range) return p[1] == '-';
      exponent_of_first_digit += exponent;
    }
    return exponent_of_first_digit < 0;
  }

  const char* const begin_;
  const char* pos_;
  const char* const end_;
  const int options_;
  int depth_ = 0;
  std::string scratch_;
  Value::DictStorage entry_stack_;
  Value::ListStorage item_stack_;
  JsonReader::JsonParseError error_ = JsonReader::JSON_NO_ERROR;
  // Points into the text. Set together with |error_|, and read by Parse only when there is no
  // root.
  const char* error_pos_ = nullptr;
};

}  // namespace

JsonReader::ValueWithError::ValueWithError() = default;
// Declaring the move operations removes the copies, in keeping with |value| having a single owner.
JsonReader::ValueWithError::ValueWithError(ValueWithError&&) = default;
JsonReader::ValueWithError& JsonReader::ValueWithError::operator=(ValueWithError&&) = default;
JsonReader::ValueWithError::~ValueWithError() = default;

JsonReader::ValueWithError JsonReader::ReadAndReturnValueWithError(std::string_view json, int options) {
  return Parser(json, options).Parse();
}

std::unique_ptr<Value> JsonReader::Read(std::string_view json, int options) {
  return ReadAndReturnValueWithError(json, options).value;
}

std::unique_ptr<Value> JsonReader::ReadWithError(std::string_view json, int options, std::string* error_message) {
  ValueWithError result = ReadAndReturnValueWithError(json, options);
  // The message is empty on success, so a string left over from an earlier call is overwritten
  // either way.
  if (error_message) *error_message = std::move(result.error_message);
  // The explicit move is required: |value| is a member of a local, which a return statement does
  // not move by itself, and it cannot be copied.
  return std::move(result.value);
}

const char* JsonReader::ErrorCodeToString(JsonParseError error) {
  // With no default case, a compiler's switch warnings can point out an enumerator that lacks a
  // text. The return after the switch covers values that are no enumerator.
  switch (error) {
    case JSON_NO_ERROR:
      return "";
    case JSON_SYNTAX_ERROR:
      return "Syntax error.";
    case JSON_INVALID_ESCAPE:
      return "Invalid escape sequence.";
    case JSON_UNEXPECTED_TOKEN:
      return "Unexpected token.";
    case JSON_TRAILING_COMMA:
      return "Trailing comma not allowed.";
    case JSON_TOO_MUCH_NESTING:
      return "Exceeded nesting limit.";
    case JSON_UNEXPECTED_DATA_AFTER_ROOT:
      return "Unexpected data after root element.";
    case JSON_UNSUPPORTED_ENCODING:
      return "Unsupported encoding. JSON must be UTF-8.";
    case JSON_UNQUOTED_DICTIONARY_KEY:
      return "Dictionary keys must be quoted.";
    case JSON_UNTERMINATED_STRING:
      return "Unterminated string.";
    case JSON_CONTROL_CHARACTER:
      return "Unescaped control character in string.";
    case JSON_INVALID_NUMBER:
      return "Invalid number.";
  }
  return "";
}

}  // namespace ostrel
