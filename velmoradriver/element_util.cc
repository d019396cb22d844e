#include "velmoradriver/element_util.h"

#include "velmoradriver/session.h"

namespace {

constexpr char kW3CElementKey[] = "element-6066-11e4-a52e-4f735466cecf";
constexpr char kLegacyElementKey[] = "ELEMENT";

}  // namespace

std::string GetElementKey() {
  const Session* session = GetCurrentSession();
  return session && session->w3c ? kW3CElementKey : kLegacyElementKey;
}
