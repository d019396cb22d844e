/*
 * Sends network emulation settings to DevTools and remembers the last ones that were accepted. A
 * reconnect or a main-frame navigation replays the remembered settings through the same command
 * sequence as the first request. An error during a replay is returned to whoever delivered the
 * event.
 */
#include "velmoradriver/halvex/network_conditions_override_manager.h"

#include <memory>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/main_frame_navigation.h"

// Without this registration OnConnected and OnEvent would not be called, and the override would
// not be replayed.
NetworkConditionsOverrideManager::NetworkConditionsOverrideManager(DevToolsClient* client) : client_(client) {
  client_->AddListener(this);
}

NetworkConditionsOverrideManager::~NetworkConditionsOverrideManager() = default;

Status NetworkConditionsOverrideManager::OverrideNetworkConditions(const NetworkConditions& network_conditions) {
  Status status = ApplyOverride(network_conditions);
  // When new conditions fail, the earlier ones stay stored and are what the next replay sends.
  if (status.IsOk()) {
    overridden_network_conditions_ = network_conditions;
  }
  return status;
}

Status NetworkConditionsOverrideManager::OnConnected(DevToolsClient* /*client*/) { return ApplyOverrideIfNeeded(); }

Status NetworkConditionsOverrideManager::OnEvent(DevToolsClient* /*client*/, const std::string& method,
                                                 const ostrel::DictionaryValue& params) {
  return IsMainFrameNavigation(method, params) ? ApplyOverrideIfNeeded() : Status(kOk);
}

// Until an override has succeeded there is nothing to replay, so this sends no command and reports
// success.
Status NetworkConditionsOverrideManager::ApplyOverrideIfNeeded() {
  return overridden_network_conditions_ ? ApplyOverride(*overridden_network_conditions_) : Status(kOk);
}

Status NetworkConditionsOverrideManager::ApplyOverride(const NetworkConditions& network_conditions) {
  // Enabling holds for one DevTools session, so it is repeated on every application to cover a new
  // connection.
  Status status = client_->SendCommand("Network.enable", ostrel::DictionaryValue());
  if (status.IsError()) {
    return status;
  }
  std::unique_ptr<ostrel::DictionaryValue> result;
  status = client_->SendCommandAndGetResult("Network.canEmulateNetworkConditions", ostrel::DictionaryValue(), &result);
  bool can_emulate = false;
  // A missing or non-boolean "result" counts as failed detection, unlike a plain false, which
  // means emulation is unsupported.
  if (status.IsError() || !result || !result->GetBoolean("result", &can_emulate)) {
    return Status(kUnknownError, "unable to detect if halvex can emulate network conditions", status);
  }
  if (!can_emulate) {
    return Status(kUnknownError, "Cannot emulate network conditions");
  }
  ostrel::DictionaryValue params;
  params.SetBoolean("offline", network_conditions.offline);
  params.SetDouble("latency", network_conditions.latency);
  params.SetDouble("downloadThroughput", network_conditions.download_throughput);
  params.SetDouble("uploadThroughput", network_conditions.upload_throughput);
  return client_->SendCommand("Network.emulateNetworkConditions", params);
}
