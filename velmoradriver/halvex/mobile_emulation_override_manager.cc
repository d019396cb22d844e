/*
 * Keeps an emulated screen in force by sending the same override again whenever the page may have
 * lost it. Connecting, a main-frame navigation and an explicit restore all end in
 * ApplyOverrideIfNeeded, which reads the caller's DeviceMetrics afresh each time.
 */
#include "velmoradriver/halvex/mobile_emulation_override_manager.h"

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/device_metrics.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/main_frame_navigation.h"

MobileEmulationOverrideManager::MobileEmulationOverrideManager(DevToolsClient* client,
                                                               const DeviceMetrics* device_metrics)
    : client_(client), device_metrics_(device_metrics) {
  // Without metrics no events are wanted, but the public methods can still be called, so each use
  // of the pointer has its own null check.
  if (device_metrics_) {
    client_->AddListener(this);
  }
}

MobileEmulationOverrideManager::~MobileEmulationOverrideManager() = default;

Status MobileEmulationOverrideManager::OnConnected(DevToolsClient* /*client*/) { return ApplyOverrideIfNeeded(); }

Status MobileEmulationOverrideManager::OnEvent(DevToolsClient* /*client*/, const std::string& method,
                                               const ostrel::DictionaryValue& params) {
  // Other events, child-frame navigations among them, succeed without sending anything.
  return IsMainFrameNavigation(method, params) ? ApplyOverrideIfNeeded() : Status(kOk);
}

bool MobileEmulationOverrideManager::IsEmulatingTouch() const { return device_metrics_ && device_metrics_->touch; }

bool MobileEmulationOverrideManager::HasOverrideMetrics() const { return device_metrics_ != nullptr; }

Status MobileEmulationOverrideManager::RestoreOverrideMetrics() { return ApplyOverrideIfNeeded(); }

const DeviceMetrics* MobileEmulationOverrideManager::GetDeviceMetrics() const { return device_metrics_; }

Status MobileEmulationOverrideManager::ApplyOverrideIfNeeded() {
  if (!device_metrics_) {
    return Status(kOk);
  }
  ostrel::DictionaryValue params;
  params.SetInteger("width", device_metrics_->width);
  params.SetInteger("height", device_metrics_->height);
  params.SetDouble("deviceScaleFactor", device_metrics_->device_scale_factor);
  params.SetBoolean("mobile", device_metrics_->mobile);
  params.SetBoolean("fitWindow", device_metrics_->fit_window);
  params.SetBoolean("textAutosizing", device_metrics_->text_autosizing);
  params.SetDouble("fontScaleFactor", device_metrics_->font_scale_factor);
  Status status = client_->SendCommand("Page.setDeviceMetricsOverride", params);
  // Touch is a second command, sent only after the metrics were accepted. It is only ever switched
  // on here: metrics without touch send nothing to switch it off.
  if (status.IsError() || !device_metrics_->touch) {
    return status;
  }
  ostrel::DictionaryValue touch_params;
  touch_params.SetBoolean("enabled", true);
  return client_->SendCommand("Emulation.setTouchEmulationEnabled", touch_params);
}
