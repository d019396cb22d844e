#ifndef VELMORADRIVER_HALVEX_CAST_TRACKER_H_
#define VELMORADRIVER_HALVEX_CAST_TRACKER_H_

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/status.h"

class DevToolsClient;

// Keeps the latest Cast sinks and issue message that the browser reported.
class CastTracker : public DevToolsEventListener {
 public:
  // Connects `client` when needed, registers with it and enables the Cast
  // domain; the outcomes of these are not needed, so they are ignored.
  explicit CastTracker(DevToolsClient* client);
  CastTracker(const CastTracker&) = delete;
  CastTracker& operator=(const CastTracker&) = delete;
  ~CastTracker() override;

  Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) override;

  // An empty list until the browser reports sinks.
  const ostrel::Value& sinks() const { return *sinks_; }
  // An empty string until the browser reports an issue.
  const ostrel::Value& issue() const { return *issue_; }

 private:
  std::unique_ptr<ostrel::Value> sinks_;
  std::unique_ptr<ostrel::Value> issue_;
};

#endif  // VELMORADRIVER_HALVEX_CAST_TRACKER_H_
