/*
 * Converts between numbers and text without depending on the locale. The integer parsers share one
 * template that checks the range before each step and writes a best-effort value even when it
 * returns false; the double parser screens the start of the text and leaves the rest to
 * std::from_chars. Formatting goes through std::to_chars into a stack buffer, and the hexadecimal
 * byte functions work pair by pair.
 */
#include "ostrel/base/strings/string_number_conversions.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace ostrel {
namespace {

// The range from '\t' to '\r' also takes in newline, vertical tab and form feed.
bool IsAsciiWhitespace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The value of `c` as a digit in `base` (10 or 16), or -1.
int DigitValue(char c, int base) {
  if (IsAsciiDigit(c)) return c - '0';
  if (base == 16) {
    // Setting bit 0x20 folds upper case to lower: 'F' (0x46) becomes 'f' (0x66).
    const char lower = static_cast<char>(c | 0x20);
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  }
  return -1;
}

// [whitespace][sign][0x when hexadecimal]digits, with the best-effort output
// described in the header.
template <typename T, int kBase>
bool ParseInteger(std::string_view input, T* output) {
  constexpr T kMin = std::numeric_limits<T>::min();
  constexpr T kMax = std::numeric_limits<T>::max();
  bool valid = true;
  size_t i = 0;
  while (i < input.size() && IsAsciiWhitespace(input[i])) {
    // Whitespace only spoils the verdict; parsing goes on so that " 1" still writes 1.
    valid = false;
    ++i;
  }
  bool negative = false;
  if (i < input.size() && (input[i] == '-' || input[i] == '+')) {
    negative = input[i] == '-';
    ++i;
    // Returns before reading digits, so "-5" writes 0 to an unsigned target.
    if (negative && !std::numeric_limits<T>::is_signed) {
      *output = 0;
      return false;
    }
  }
  // Comes after the sign, so "-0x10" works. A bare "0x" is skipped whole and then fails for want
  // of digits.
  if (kBase == 16 && i + 1 < input.size() && input[i] == '0' && (input[i + 1] | 0x20) == 'x') i += 2;

  const size_t digits_start = i;
  T value = 0;
  for (; i < input.size(); ++i) {
    const int digit = DigitValue(input[i], kBase);
    if (digit < 0) break;
    if constexpr (std::numeric_limits<T>::is_signed) {
      // Negative values are built downwards from 0, because the magnitude of kMin does not fit in
      // T. For int, kMin / 10 is -214748364 and kMin % 10 is -8, so after -214748364 a digit 8 is
      // taken and a 9 clamps to kMin.
      if (negative) {
        // kMin % kBase is negative (or 0): the last digit allowed at the limit.
        if (value < kMin / kBase || (value == kMin / kBase && -digit < kMin % kBase)) {
          *output = kMin;
          return false;
        }
        value = static_cast<T>(value * kBase - digit);
        continue;
      }
    }
    // Tested before multiplying, since signed overflow is undefined and unsigned overflow would
    // wrap. For int, after 214748364 a digit 7 still fits and an 8 clamps to kMax.
    if (value > kMax / kBase || (value == kMax / kBase && static_cast<T>(digit) > kMax % kBase)) {
      *output = kMax;
      return false;
    }
    value = static_cast<T>(value * kBase + static_cast<T>(digit));
  }
  *output = value;
  // Comparing with digits_start refuses input that has no digits, such as "", "-" and "0x".
  return valid && i > digits_start && i == input.size();
}

template <typename T>
std::string IntegerToString(T value) {
  // digits10 is one below the longest digit count, so the extra 3 cover that digit, a sign and one
  // spare: 12 bytes for int, whose longest text has 11 characters. to_chars adds no terminator,
  // hence the length taken from result.ptr.
  char buffer[std::numeric_limits<T>::digits10 + 3];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string NumberToString(int value) { return IntegerToString(value); }
std::string NumberToString(unsigned value) { return IntegerToString(value); }
std::string NumberToString(long value) { return IntegerToString(value); }
std::string NumberToString(unsigned long value) { return IntegerToString(value); }
std::string NumberToString(long long value) { return IntegerToString(value); }
std::string NumberToString(unsigned long long value) { return IntegerToString(value); }

std::string NumberToString(double value) {
  // Longest shortest form: "-2.2250738585072014e-308" is 24 characters.
  char buffer[32];
  // Without a precision argument, to_chars picks the shortest text that reads back as the same
  // double.
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

bool StringToInt(std::string_view input, int* output) { return ParseInteger<int, 10>(input, output); }
bool StringToUint(std::string_view input, unsigned* output) { return ParseInteger<unsigned, 10>(input, output); }
bool StringToInt64(std::string_view input, int64_t* output) { return ParseInteger<int64_t, 10>(input, output); }
bool StringToSizeT(std::string_view input, size_t* output) { return ParseInteger<size_t, 10>(input, output); }
bool HexStringToInt(std::string_view input, int* output) { return ParseInteger<int, 16>(input, output); }

bool StringToDouble(std::string_view input, double* output) {
  bool valid = true;
  size_t i = 0;
  while (i < input.size() && IsAsciiWhitespace(input[i])) {
    valid = false;
    ++i;
  }
  // from_chars takes '-' itself but not '+'. Requiring a digit or '.' right
  // after the one sign keeps out "inf", "nan" and doubled signs.
  const bool explicit_plus = i < input.size() && input[i] == '+';
  if (explicit_plus) ++i;
  const size_t number_start = i;
  // A '-' counts as the sign only if no '+' was consumed; in "+-1" it stands where a digit or '.'
  // must be, and the input is refused.
  const size_t first_digit = (!explicit_plus && i < input.size() && input[i] == '-') ? i + 1 : i;
  if (first_digit >= input.size() || !(IsAsciiDigit(input[first_digit]) || input[first_digit] == '.')) {
    *output = 0;
    return false;
  }
  const char* end = input.data() + input.size();
  double value = 0;
  const auto result = std::from_chars(input.data() + number_start, end, value, std::chars_format::general);
  // Catches out-of-range values such as "1e400", and a lone ".", which passes the check above but
  // holds no number.
  if (result.ec != std::errc()) {
    *output = 0;
    return false;
  }
  *output = value;
  // Trailing text fails but keeps the value: "1e" parses as 1 and stops at the 'e'.
  return valid && result.ptr == end;
}

bool HexStringToBytes(std::string_view input, std::vector<uint8_t>* output) {
  // Cleared before the length check, so an odd-length input leaves the vector empty rather than
  // holding old bytes.
  output->clear();
  if (input.size() % 2 != 0) return false;
  output->reserve(input.size() / 2);
  for (size_t i = 0; i < input.size(); i += 2) {
    const int high = DigitValue(input[i], 16);
    const int low = DigitValue(input[i + 1], 16);
    if (high < 0 || low < 0) return false;
    output->push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

std::string HexEncode(const void* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto* data = static_cast<const uint8_t*>(bytes);
  std::string result;
  result.reserve(size * 2);
  // With size 0 the pointer is never read, so it may be null.
  for (size_t i = 0; i < size; ++i) {
    result.push_back(kDigits[data[i] >> 4]);
    result.push_back(kDigits[data[i] & 0x0F]);
  }
  return result;
}

}  // namespace ostrel
