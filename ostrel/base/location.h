#ifndef OSTREL_BASE_LOCATION_H_
#define OSTREL_BASE_LOCATION_H_

namespace ostrel {

// Where a task was posted from, kept for diagnostics.
struct Location {
  const char* function_name = "";
  const char* file_name = "";
  int line_number = 0;
};

}  // namespace ostrel

#define FROM_HERE (::ostrel::Location{__func__, __FILE__, __LINE__})

#endif  // OSTREL_BASE_LOCATION_H_
