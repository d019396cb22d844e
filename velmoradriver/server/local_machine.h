#ifndef VELMORADRIVER_SERVER_LOCAL_MACHINE_H_
#define VELMORADRIVER_SERVER_LOCAL_MACHINE_H_

#include <string>
#include <vector>

#include "ostrel/net/base/network_interfaces.h"

// What request vetting asks about this machine, so that tests can stand in
// for it.
class LocalMachine {
 public:
  virtual ~LocalMachine() = default;

  // The addresses of the running interfaces that are not loopback; false when
  // they cannot be read.
  virtual bool GetNetworkList(ostrel::net::NetworkInterfaceList* networks) = 0;
  // This machine's canonical host names, or its host name alone when it has
  // none of its own.
  virtual const std::vector<std::string>& GetCanonicalHostNames() = 0;
};

// The real machine. The host names are looked up once per process, on first
// use, and never refreshed.
LocalMachine& GetSystemLocalMachine();

#endif  // VELMORADRIVER_SERVER_LOCAL_MACHINE_H_
