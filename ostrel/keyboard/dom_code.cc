/*
 * Converts between DomCode values and "code" strings by linear search of one table. The table is
 * expanded from the same .inc list as the enum, so a key added there becomes known to both
 * directions.
 */
#include "ostrel/keyboard/dom_code.h"

#include <algorithm>
#include <iterator>

namespace ostrel {

namespace {

struct DomCodeName {
  DomCode dom_code;
  std::string_view code_string;
};

constexpr DomCodeName kDomCodeNames[] = {
#define DOM_CODE(usage, name, code_string) {DomCode::name, code_string},
#include "ostrel/keyboard/dom_code_data.inc"
#undef DOM_CODE
};

}  // namespace

std::string_view DomCodeToCodeString(DomCode dom_code) {
  const auto* found = std::find_if(std::begin(kDomCodeNames), std::end(kDomCodeNames),
                                   [dom_code](const DomCodeName& entry) { return entry.dom_code == dom_code; });
  // NONE is declared outside the .inc list, so it has no row and ends here as an empty view.
  return found == std::end(kDomCodeNames) ? std::string_view() : found->code_string;
}

DomCode CodeStringToDomCode(std::string_view code_string) {
  const auto* found =
      std::find_if(std::begin(kDomCodeNames), std::end(kDomCodeNames),
                   [code_string](const DomCodeName& entry) { return entry.code_string == code_string; });
  return found == std::end(kDomCodeNames) ? DomCode::NONE : found->dom_code;
}

}  // namespace ostrel
