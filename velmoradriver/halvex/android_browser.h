#ifndef VELMORADRIVER_HALVEX_ANDROID_BROWSER_H_
#define VELMORADRIVER_HALVEX_ANDROID_BROWSER_H_

#include <memory>
#include <string>
#include <vector>

#include "velmoradriver/halvex/browser_impl.h"
#include "velmoradriver/halvex/device.h"

namespace ostrel {
class Value;
}  // namespace ostrel

// The browser package running on an Android device, reached through a
// forwarded port. It owns the device, so the device's serial is free again
// once the browser is gone.
class AndroidBrowser : public BrowserImpl {
 public:
  AndroidBrowser(std::unique_ptr<DevToolsHttpClient> http_client, std::unique_ptr<DevToolsClient> browser_wide_client,
                 std::vector<std::unique_ptr<DevToolsEventListener>> devtools_event_listeners,
                 const std::string& page_load_strategy, std::unique_ptr<Device> device);
  AndroidBrowser(const AndroidBrowser&) = delete;
  AndroidBrowser& operator=(const AndroidBrowser&) = delete;
  ~AndroidBrowser() override;

  // Reads the page script's [screenX, screenY, outerWidth, outerHeight] into
  // the bounds of `window`, each truncated toward zero; an error unless all
  // four are numbers that fit a 32-bit integer.
  static Status ReadWindowBounds(const ostrel::Value* bounds, Window* window);

  // Browser:
  Status GetAsDesktop(DesktopBrowser** desktop) override;
  std::string GetOperatingSystemName() override;
  bool HasTouchScreen() const override;
  // The window has no DevTools window id on Android: the id is 0 and the
  // state empty, and the bounds come from the page.
  Status GetWindow(const std::string& target_id, Window* window) override;

 protected:
  Status QuitImpl() override;

 private:
  std::unique_ptr<Device> device_;
};

#endif  // VELMORADRIVER_HALVEX_ANDROID_BROWSER_H_
