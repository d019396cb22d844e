#ifndef TESTS_FAKES_STUB_FAILURE_H_
#define TESTS_FAKES_STUB_FAILURE_H_

#include "velmoradriver/status.h"

// What every operation of a stub answers unless a test double overrides it.
inline Status StubFailure() { return Status(kUnknownError, "not implemented by this test double"); }

#endif  // TESTS_FAKES_STUB_FAILURE_H_
