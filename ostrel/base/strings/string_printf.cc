#include "ostrel/base/strings/string_printf.h"

#include <cstdio>

#include "ostrel/base/logging.h"

namespace ostrel {

std::string StringPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string result;
  StringAppendV(&result, format, ap);
  va_end(ap);
  return result;
}

void StringAppendF(std::string* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  StringAppendV(dst, format, ap);
  va_end(ap);
}

void StringAppendV(std::string* dst, const char* format, va_list ap) {
  // A first pass measures the text; vsnprintf consumes the list, so each pass
  // works on its own copy.
  va_list measure_ap;
  va_copy(measure_ap, ap);
  const int length = vsnprintf(nullptr, 0, format, measure_ap);
  va_end(measure_ap);
  if (length < 0) {
    // Only an invalid conversion (e.g. a wide character that cannot be
    // encoded) gets here; the destination is left as it was.
    LOG(WARNING) << "Unable to printf the requested string due to error.";
    return;
  }
  const size_t old_size = dst->size();
  // vsnprintf writes a terminating NUL, which the extra byte makes room for.
  dst->resize(old_size + static_cast<size_t>(length) + 1);
  va_list write_ap;
  va_copy(write_ap, ap);
  vsnprintf(dst->data() + old_size, static_cast<size_t>(length) + 1, format, write_ap);
  va_end(write_ap);
  dst->resize(old_size + static_cast<size_t>(length));
}

}  // namespace ostrel
