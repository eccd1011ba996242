/*
 * Holds one process-wide atomic flag that stays set from a request until it is cleared.
 */
#include "platform/app/quit_request.h"

#include <atomic>

namespace tellomi {

namespace {
std::atomic<bool> quitAsked{false};
}  // namespace

void RequestQuit() {
  quitAsked = true;
}

bool QuitRequested() {
  return quitAsked;
}

void ClearQuitRequest() {
  quitAsked = false;
}

}  // namespace tellomi
