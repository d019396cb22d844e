#include "velmoradriver/halvex/cast_tracker.h"

#include "velmoradriver/halvex/devtools_client.h"

CastTracker::CastTracker(DevToolsClient* client)
    : sinks_(std::make_unique<ostrel::ListValue>()), issue_(std::make_unique<ostrel::Value>("")) {
  // Cast is optional to a page: without it the sinks stay empty, which is
  // what the Cast commands then report.
  client->ConnectIfNecessary();
  client->AddListener(this);
  client->SendCommand("Cast.enable", ostrel::DictionaryValue());
}

CastTracker::~CastTracker() = default;

Status CastTracker::OnEvent(DevToolsClient* /*client*/, const std::string& method,
                            const ostrel::DictionaryValue& params) {
  if (method == "Cast.sinksUpdated") {
    if (const ostrel::Value* sinks = params.FindKey("sinks")) {
      sinks_ = sinks->Clone();
    }
  } else if (method == "Cast.issueUpdated") {
    if (const ostrel::Value* issue = params.FindKey("issueMessage")) {
      issue_ = issue->Clone();
    }
  }
  return Status(kOk);
}
