/*
 * Passes a command name to the session's listeners and stops at the first error. That error marks
 * the session as quit, quits its browser unless detached, and comes back with the browser's name
 * and version added.
 */
#include "velmoradriver/notify_command_listeners.h"

#include <memory>

#include "ostrel/base/strings/string_printf.h"
#include "velmoradriver/command_listener.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/session.h"

Status NotifyCommandListenersBeforeCommand(Session* session, const std::string& command_name) {
  for (const std::unique_ptr<CommandListener>& listener : session->command_listeners) {
    Status listener_status = listener->BeforeCommand(command_name);
    if (listener_status.IsOk()) continue;

    Status result = listener_status;
    // When the session has already quit, the listener's own status comes back unwrapped and the
    // browser is not told to quit.
    if (!session->quit) {
      session->quit = true;
      std::string message = ostrel::StringPrintf(
          "session deleted because error encountered when notifying listeners of '%s' command", command_name.c_str());
      if (session->browser && !session->detach) {
        Status quit_status = session->browser->Quit();
        if (quit_status.IsError()) message += ", but failed to kill browser:" + quit_status.message();
      }
      // The listener's error goes in as the cause, so its text follows the message as "from
      // disconnected: listener broke".
      result = Status(kUnknownError, message, listener_status);
    }
    if (session->browser) {
      const BrowserInfo& browser_info = session->browser->GetBrowserInfo();
      result.AddDetails("Session info: " + browser_info.browser_name + "=" + browser_info.browser_version);
    }
    return result;
  }
  return Status(kOk);
}
