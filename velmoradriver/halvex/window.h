#ifndef VELMORADRIVER_HALVEX_WINDOW_H_
#define VELMORADRIVER_HALVEX_WINDOW_H_

#include <cstdint>
#include <string>

// A browser window as the browser reports it.
struct Window {
  int32_t id = 0;
  // "normal", "maximized", "minimized" or "fullscreen"; empty on Android.
  std::string state;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// A window's position and size, as the window-rect commands report them.
struct WindowRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// What a new-window command opens.
enum class WindowType { kWindow = 0, kTab = 1 };

enum class PermissionState { kGranted = 0, kDenied = 1, kPrompt = 2 };

#endif  // VELMORADRIVER_HALVEX_WINDOW_H_
