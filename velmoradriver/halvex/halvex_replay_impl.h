#ifndef VELMORADRIVER_HALVEX_HALVEX_REPLAY_IMPL_H_
#define VELMORADRIVER_HALVEX_HALVEX_REPLAY_IMPL_H_

#include "velmoradriver/halvex/halvex_desktop_impl.h"

// A desktop browser played back from a recorded driver log in place of a live
// one: there is no process to end, so quitting does nothing.
class ReplayBrowser : public DesktopBrowser {
 public:
  using DesktopBrowser::DesktopBrowser;
  ~ReplayBrowser() override;

 protected:
  Status QuitImpl() override;
};

#endif  // VELMORADRIVER_HALVEX_HALVEX_REPLAY_IMPL_H_
