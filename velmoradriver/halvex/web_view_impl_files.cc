// Setting the files of a file input.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/web_view_impl.h"

namespace {

// Runs the function in the page with the remote object as its "this", which is how the callers
// below reach the input's file list.
Status CallFunctionOn(DevToolsClient* client, const std::string& object_id, const std::string& function,
                      std::unique_ptr<ostrel::DictionaryValue>* result) {
  ostrel::DictionaryValue params;
  params.SetString("functionDeclaration", function);
  params.SetString("objectId", object_id);
  return client->SendCommandAndGetResult("Runtime.callFunctionOn", params, result);
}

// Appends the paths of the files that the input already holds.
Status AppendSelectedFiles(DevToolsClient* client, int node_id, std::vector<std::string>* paths) {
  // The node id must first become a remote object id, because Runtime.callFunctionOn works on
  // objects and not on DOM nodes.
  ostrel::DictionaryValue resolve_params;
  resolve_params.SetInteger("nodeId", node_id);
  std::unique_ptr<ostrel::DictionaryValue> result;
  Status status = client->SendCommandAndGetResult("DOM.resolveNode", resolve_params, &result);
  if (status.IsError()) {
    return status;
  }
  std::string input_id;
  // The dotted key steps into the nested dictionary, here {"object": {"objectId": ...}}. The id is
  // copied out because result is reused for each later command.
  if (!result->GetString("object.objectId", &input_id)) {
    return Status(kUnknownError, "DevTools didn't return objectId");
  }

  status = CallFunctionOn(client, input_id, "function() { return this.files.length; }", &result);
  if (status.IsError()) {
    return status;
  }
  int count = 0;
  if (!result->GetInteger("result.value", &count)) {
    return Status(kUnknownError, "DevTools didn't return value");
  }

  // Two commands per file: one to get the File object, one to ask for its path. With one file,
  // index 0 is fetched and the function has sent four commands in all; with none, paths stays
  // unchanged.
  for (int index = 0; index < count; ++index) {
    status =
        CallFunctionOn(client, input_id, "function() { return this.files[" + std::to_string(index) + "]; }", &result);
    if (status.IsError()) {
      return status;
    }
    std::string file_id;
    // A File comes back as a handle and not as a plain value, so the reply has an objectId where
    // the length reply had a value.
    if (!result->GetString("result.objectId", &file_id)) {
      return Status(kUnknownError, "DevTools didn't return objectId");
    }
    ostrel::DictionaryValue file_params;
    file_params.SetString("objectId", file_id);
    // The path has to come from DevTools, since page script cannot read the full path of a File.
    status = client->SendCommandAndGetResult("DOM.getFileInfo", file_params, &result);
    if (status.IsError()) {
      return status;
    }
    std::string path;
    if (!result->GetString("path", &path)) {
      return Status(kUnknownError, "DevTools didn't return path");
    }
    paths->push_back(std::move(path));
  }
  return Status(kOk);
}

}  // namespace

// Collects the old paths if asked, checks and adds the new ones, and sends one command with the
// whole list. Any error before that command leaves the input's selection as it was.
Status WebViewImpl::SetFileInputFiles(const std::string& frame, const ostrel::DictionaryValue& element,
                                      const std::vector<ostrel::FilePath>& files, bool append) {
  // When a child frame's view takes the call, its status is the final answer and nothing below
  // runs here. The lambda passes the same arguments on, so the owner repeats this method from the
  // start.
  if (auto routed = RunInChildFrameView(
          frame, [&](WebViewImpl* owner) { return owner->SetFileInputFiles(frame, element, files, append); })) {
    return *routed;
  }

  int node_id = 0;
  Status status = GetNodeIdByElement(frame, element, &node_id);
  if (status.IsError()) {
    return status;
  }
  std::vector<std::string> paths;
  // Runs before the new paths are added, so the old files keep their place at the front:
  // /tmp/old.txt, then /tmp/new.txt.
  if (append) {
    status = AppendSelectedFiles(client_.get(), node_id, &paths);
    if (status.IsError()) {
      return status;
    }
  }
  // The browser reads the files named, so only plain absolute paths go to it.
  for (const ostrel::FilePath& file : files) {
    if (!file.IsAbsolute()) {
      return Status(kUnknownError, "path is not absolute: " + file.value());
    }
    // Turns down a path with a parent step even if it is absolute, for example /tmp/../etc/x.
    if (file.ReferencesParent()) {
      return Status(kUnknownError, "path is not canonical: " + file.value());
    }
    paths.push_back(file.value());
  }

  ostrel::DictionaryValue params;
  params.SetInteger("nodeId", node_id);
  ostrel::ListValue file_list;
  for (const std::string& path : paths) {
    file_list.AppendString(path);
  }
  params.Set("files", std::move(file_list));
  return client_->SendCommand("DOM.setFileInputFiles", params);
}
