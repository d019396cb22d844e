#ifndef OSTREL_BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_
#define OSTREL_BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// Numbers to decimal text. A double is written in the shortest form that
// reads back as the same value ("0.1", "1e+21", "-0"); NaN as "nan" and
// infinities as "inf" / "-inf".
std::string NumberToString(int value);
std::string NumberToString(unsigned value);
std::string NumberToString(long value);
std::string NumberToString(unsigned long value);
std::string NumberToString(long long value);
std::string NumberToString(unsigned long long value);
std::string NumberToString(double value);

// Strict text-to-number conversions. They return true only when the whole
// input is the number: an optional sign, then at least one digit, nothing
// before it and nothing after it, and the value in range.
//
// A leading '+' is accepted like '-'; a second sign is not ("+-1", "--1").
// Unsigned targets refuse any '-' (also "-0") and then write 0.
//
// On failure `output` still holds the best effort: leading whitespace is
// skipped, the digits up to the first other character are used (0 when there
// are none), and a value out of range is clamped to the type's limit. Callers
// that need "the leading number, whatever follows" rely on that.
bool StringToInt(std::string_view input, int* output);
bool StringToUint(std::string_view input, unsigned* output);
bool StringToInt64(std::string_view input, int64_t* output);
bool StringToSizeT(std::string_view input, size_t* output);

// Decimal or exponent notation ("1.5", "-2e-3", ".5", "+1"); no hexadecimal,
// no "inf" or "nan", no whitespace. A value too large or too small for a
// double fails (output then 0).
bool StringToDouble(std::string_view input, double* output);

// Hexadecimal with an optional sign and an optional "0x" / "0X" prefix, either
// letter case, in the range of int (so "0x7fffffff" and "-0x80000000" pass,
// "0x80000000" fails). Best effort on failure as above.
bool HexStringToInt(std::string_view input, int* output);

// Pairs of hexadecimal digits (either case) to bytes: no prefix, no sign, an
// even number of digits. On failure `output` holds the bytes decoded before
// the first bad pair.
bool HexStringToBytes(std::string_view input, std::vector<uint8_t>* output);

// Upper-case hexadecimal, two digits per byte.
std::string HexEncode(const void* bytes, size_t size);

}  // namespace ostrel

#endif  // OSTREL_BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_
