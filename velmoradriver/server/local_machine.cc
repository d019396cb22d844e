/*
 * Answers request vetting's questions about the real machine. Interface addresses are read anew on
 * each call, while the host names are worked out once and kept for the life of the process.
 */
#include "velmoradriver/server/local_machine.h"

#include "ostrel/base/logging.h"
#include "ostrel/net/base/host_name.h"

namespace {

std::vector<std::string> LookUpCanonicalHostNames() {
  const std::string host_name = ostrel::net::GetHostName();
  std::vector<std::string> canonical_names;
  if (!ostrel::net::GetCanonicalHostNames(host_name, &canonical_names))
    LOG(ERROR) << "GetCanonicalHostName Error hostname: " << host_name;
  std::vector<std::string> names;
  for (const std::string& name : canonical_names) {
    // With the host name "box", the canonical names "box" and "box.lan" leave just "box.lan".
    if (name != host_name) names.push_back(name);
  }
  // Covers a failed lookup that found nothing too, so the list has at least one entry.
  if (names.empty()) names.push_back(host_name);
  return names;
}

class SystemLocalMachine final : public LocalMachine {
 public:
  bool GetNetworkList(ostrel::net::NetworkInterfaceList* networks) override {
    return ostrel::net::GetNetworkList(networks);
  }
  const std::vector<std::string>& GetCanonicalHostNames() override {
    // The lookup blocks, so it is made once, and only when a request needs it.
    static const std::vector<std::string> names = LookUpCanonicalHostNames();
    return names;
  }
};

}  // namespace

LocalMachine& GetSystemLocalMachine() {
  static SystemLocalMachine machine;
  return machine;
}
