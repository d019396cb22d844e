#ifndef VELMORADRIVER_ELEMENT_UTIL_H_
#define VELMORADRIVER_ELEMENT_UTIL_H_

#include <string>

// The key of element references in the calling thread's session:
// "element-6066-11e4-a52e-4f735466cecf" in W3C sessions, "ELEMENT" in legacy
// ones and where the thread has no session.
std::string GetElementKey();

#endif  // VELMORADRIVER_ELEMENT_UTIL_H_
