/*
 * Defines a time span and two kinds of time point, each a single int64 count of microseconds.
 * TimeDelta holds the overflow rules in its private Add, Neg, Mul and FromDouble helpers, with the
 * two extreme int64 values reserved as infinities. TimeTicks does its arithmetic through TimeDelta
 * and so saturates in the same way. Subtracting two points of one kind gives a TimeDelta, while
 * ticks and wall-clock times are separate types that cannot be mixed by accident.
 */
#ifndef OSTREL_BASE_TIME_H_
#define OSTREL_BASE_TIME_H_

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <limits>

namespace ostrel {

// A span of time in microseconds. Arithmetic saturates; Max() and Min() act as
// positive and negative infinity and stay infinite under addition.
class TimeDelta {
 public:
  constexpr TimeDelta() = default;

  static constexpr TimeDelta FromMicroseconds(int64_t us) { return TimeDelta(us); }
  static constexpr TimeDelta FromMilliseconds(int64_t ms) { return TimeDelta(Mul(ms, 1000)); }
  static constexpr TimeDelta FromSeconds(int64_t s) { return TimeDelta(Mul(s, 1000000)); }
  static constexpr TimeDelta FromMinutes(int64_t m) { return TimeDelta(Mul(m, 60000000)); }
  static constexpr TimeDelta FromSecondsD(double s) { return FromDouble(s * 1e6); }
  static constexpr TimeDelta FromMillisecondsD(double ms) { return FromDouble(ms * 1e3); }
  static constexpr TimeDelta Max() { return TimeDelta(kMax); }
  static constexpr TimeDelta Min() { return TimeDelta(kMin); }

  constexpr bool is_max() const { return us_ == kMax; }
  constexpr bool is_min() const { return us_ == kMin; }
  constexpr bool is_inf() const { return is_max() || is_min(); }
  constexpr bool is_zero() const { return us_ == 0; }
  constexpr bool is_positive() const { return us_ > 0; }
  constexpr bool is_negative() const { return us_ < 0; }

  constexpr int64_t InMicroseconds() const { return us_; }
  // Truncates toward zero: 1999 us gives 1 and -1999 us gives -1. An infinite span returns the
  // int64 limit itself, so it is not scaled down to a finite-looking number.
  constexpr int64_t InMilliseconds() const { return is_inf() ? Inf64() : us_ / 1000; }
  constexpr int64_t InSeconds() const { return is_inf() ? Inf64() : us_ / 1000000; }
  constexpr double InSecondsF() const { return is_inf() ? InfD() : us_ / 1e6; }
  constexpr double InMillisecondsF() const { return is_inf() ? InfD() : us_ / 1e3; }

  constexpr TimeDelta operator+(TimeDelta o) const { return TimeDelta(Add(us_, o.us_)); }
  constexpr TimeDelta operator-(TimeDelta o) const { return TimeDelta(Add(us_, Neg(o.us_))); }
  constexpr TimeDelta operator-() const { return TimeDelta(Neg(us_)); }
  constexpr TimeDelta operator*(int64_t k) const { return TimeDelta(Mul(us_, k)); }
  // `k` must not be zero. Without the check, Max() / 2 would turn into an ordinary finite span.
  constexpr TimeDelta operator/(int64_t k) const { return is_inf() ? *this : TimeDelta(us_ / k); }
  constexpr TimeDelta& operator+=(TimeDelta o) { return *this = *this + o; }
  constexpr TimeDelta& operator-=(TimeDelta o) { return *this = *this - o; }
  // Compares the raw counts, so Min() sorts below and Max() above every finite span.
  constexpr auto operator<=>(const TimeDelta&) const = default;

 private:
  static constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  static constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

  // Private and explicit, so callers must name a unit through one of the From functions.
  constexpr explicit TimeDelta(int64_t us) : us_(us) {}
  constexpr int64_t Inf64() const { return is_max() ? kMax : kMin; }
  constexpr double InfD() const {
    return is_max() ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  }
  // Swaps the infinities by hand: negating kMin would overflow, and negating kMax would give kMin
  // + 1, which is finite.
  static constexpr int64_t Neg(int64_t v) { return v == kMin ? kMax : (v == kMax ? kMin : -v); }
  static constexpr int64_t Add(int64_t a, int64_t b) {
    // The left operand is tested first, so it wins when both are infinite: Max() + Min() is Max(),
    // and Max() - Max() is also Max().
    if (a == kMax || a == kMin) return a;  // infinity absorbs everything
    if (b == kMax || b == kMin) return b;
    int64_t r = 0;
    // Addition overflows only when both operands have the same sign, so the sign of `b` alone
    // tells which limit was passed.
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMax : kMin;
    return r;
  }
  static constexpr int64_t Mul(int64_t a, int64_t b) {
    int64_t r = 0;
    // An overflowing product takes the limit that matches its sign: FromSeconds(10000000000000)
    // would be 10^19 us, above the int64 maximum of about 9.22 * 10^18, and becomes Max().
    if (__builtin_mul_overflow(a, b, &r)) return ((a < 0) != (b < 0)) ? kMin : kMax;
    return r;
  }
  static constexpr TimeDelta FromDouble(double us) {
    // Tested before the cast, since converting an out-of-range double to int64_t is undefined. As
    // a double, kMax rounds up to 2^63, so >= is needed to catch that value as well.
    if (us >= static_cast<double>(kMax)) return Max();
    if (us <= static_cast<double>(kMin)) return Min();
    return TimeDelta(static_cast<int64_t>(us));
  }

  int64_t us_ = 0;
};

// Writes the span in seconds followed by " s", e.g. "1.5 s".
std::ostream& operator<<(std::ostream& os, TimeDelta delta);

// A point on the monotonic clock.
class TimeTicks {
 public:
  constexpr TimeTicks() = default;
  static TimeTicks Now();
  // Zero doubles as "not set", which is what a default-constructed TimeTicks holds.
  constexpr bool is_null() const { return us_ == 0; }
  constexpr TimeDelta since_origin() const { return TimeDelta::FromMicroseconds(us_); }
  // Goes through TimeDelta to saturate: Now() + TimeDelta::Max() stays at the int64 maximum, and
  // subtracting any point from it gives Max() again.
  constexpr TimeTicks operator+(TimeDelta d) const { return TimeTicks((since_origin() + d).InMicroseconds()); }
  constexpr TimeTicks operator-(TimeDelta d) const { return TimeTicks((since_origin() - d).InMicroseconds()); }
  constexpr TimeDelta operator-(TimeTicks o) const { return since_origin() - o.since_origin(); }
  constexpr auto operator<=>(const TimeTicks&) const = default;
  static constexpr TimeTicks FromMicrosecondsForTesting(int64_t us) { return TimeTicks(us); }

 private:
  constexpr explicit TimeTicks(int64_t us) : us_(us) {}
  int64_t us_ = 0;
};

// A point on the wall clock, in microseconds since the Unix epoch.
class Time {
 public:
  constexpr Time() = default;
  static Time Now();
  static constexpr Time UnixEpoch() { return Time(0); }
  static constexpr Time FromMicrosecondsSinceUnixEpoch(int64_t us) { return Time(us); }
  constexpr int64_t ToMicrosecondsSinceUnixEpoch() const { return us_; }
  // Seconds since the epoch with the fraction kept: 1500000 us gives 1.5.
  constexpr double ToDoubleT() const { return us_ / 1e6; }
  // Whole milliseconds since the epoch, truncated toward zero.
  constexpr int64_t ToJavaTime() const { return us_ / 1000; }
  constexpr Time operator+(TimeDelta d) const { return Time(us_ + d.InMicroseconds()); }
  constexpr TimeDelta operator-(Time o) const { return TimeDelta::FromMicroseconds(us_ - o.us_); }
  constexpr auto operator<=>(const Time&) const = default;

 private:
  constexpr explicit Time(int64_t us) : us_(us) {}
  int64_t us_ = 0;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_TIME_H_
