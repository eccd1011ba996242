#pragma once

namespace tellomi {

// The drawable size in pixels, set by the app on start and on every resize.
struct ScreenInfo {
  int width = 540;
  int height = 960;
  float dpiScale = 1;
};

ScreenInfo& Screen();

}  // namespace tellomi
