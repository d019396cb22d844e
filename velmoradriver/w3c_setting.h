#ifndef VELMORADRIVER_W3C_SETTING_H_
#define VELMORADRIVER_W3C_SETTING_H_

#include "ostrel/base/json/values.h"

// Whether a new-session request asks for the W3C dialect: the boolean "w3c"
// of the vendor options, looked up in "capabilities.alwaysMatch", then in the
// first entry of "capabilities.firstMatch", then in "desiredCapabilities".
// The first "w3c" found decides; without one the answer is false.
bool GetW3CSetting(const ostrel::DictionaryValue& params);

#endif  // VELMORADRIVER_W3C_SETTING_H_
