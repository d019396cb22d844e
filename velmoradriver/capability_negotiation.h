#ifndef VELMORADRIVER_CAPABILITY_NEGOTIATION_H_
#define VELMORADRIVER_CAPABILITY_NEGOTIATION_H_

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

// The W3C "alwaysMatch"/"firstMatch" negotiation of a new-session request:
// every entry is checked, merged with "alwaysMatch", and the first merged
// entry this driver can serve goes to `merged`.
Status NegotiateW3CCapabilities(const ostrel::DictionaryValue& params, ostrel::DictionaryValue* merged);

// "alwaysMatch" and one "firstMatch" entry in one dictionary; false when they
// share a top-level key.
bool CombineCapabilityEntries(const ostrel::DictionaryValue& always_match, const ostrel::DictionaryValue& first_match,
                              ostrel::DictionaryValue* merged);

// Whether this driver, on this system, can serve the merged capabilities.
bool AcceptsCapabilityEntry(const ostrel::DictionaryValue& capabilities);

#endif  // VELMORADRIVER_CAPABILITY_NEGOTIATION_H_
