/*
 * Holds one process-wide size record that callers share by reference.
 */
#include "platform/core/screen.h"

namespace tellomi {

ScreenInfo& Screen() {
  static ScreenInfo info;
  return info;
}

}  // namespace tellomi
