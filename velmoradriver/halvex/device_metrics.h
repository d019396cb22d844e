#ifndef VELMORADRIVER_HALVEX_DEVICE_METRICS_H_
#define VELMORADRIVER_HALVEX_DEVICE_METRICS_H_

// The screen that the browser is made to emulate.
struct DeviceMetrics {
  DeviceMetrics(int width, int height, double device_scale_factor, bool touch, bool mobile)
      : width(width), height(height), device_scale_factor(device_scale_factor), touch(touch), mobile(mobile) {}

  int width;
  int height;
  double device_scale_factor;
  // Emulate a touch screen.
  bool touch;
  bool mobile;
  bool fit_window = false;
  bool text_autosizing = true;
  double font_scale_factor = 1.0;
};

#endif  // VELMORADRIVER_HALVEX_DEVICE_METRICS_H_
