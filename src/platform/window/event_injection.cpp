/*
 * Builds SDL events by hand and puts them on SDL's own queue, where the next poll meets them like
 * real input. Each function zeroes an event, fills in the fields that matter for its type and
 * passes it to Push. Nothing is delivered at once: the effect shows only when the queue is polled.
 */
#include "platform/window/event_injection.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace tellomi {

namespace {
// SDL copies the event into its queue, so the callers' local variable may go out of scope straight
// after.
void Push(SDL_Event& ev) {
  ev.common.timestamp = SDL_GetTicks();
  SDL_PushEvent(&ev);
}
}  // namespace

void InjectMouseButton(int x, int y, MouseButton button, bool down, bool fromTouch) {
  SDL_Event ev{};
  ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  // The touch id marks the mouse twin of a touch, which Window drops in favour of the finger
  // event.
  ev.button.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
  ev.button.button = static_cast<Uint8>(button);
  ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.button.clicks = 1;
  ev.button.x = x;
  ev.button.y = y;
  Push(ev);
}

void InjectMouseMove(int x, int y, bool fromTouch) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEMOTION;
  ev.motion.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
  ev.motion.x = x;
  ev.motion.y = y;
  Push(ev);
}

void InjectFinger(int64_t fingerId, FingerPhase phase, float x, float y) {
  SDL_Event ev{};
  ev.type = phase == FingerPhase::Down   ? SDL_FINGERDOWN
            : phase == FingerPhase::Move ? SDL_FINGERMOTION
                                         : SDL_FINGERUP;
  // Any id but SDL_MOUSE_TOUCHID will do; Window ignores fingers that carry that one.
  ev.tfinger.touchId = 1;
  ev.tfinger.fingerId = fingerId;
  ev.tfinger.x = x;
  ev.tfinger.y = y;
  ev.tfinger.pressure = phase == FingerPhase::Up ? 0.0f : 1.0f;
  Push(ev);
}

void InjectKey(int scancode, bool down, bool repeat) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.repeat = repeat ? 1 : 0;
  ev.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  // The key symbol follows the current keyboard layout, while Window reads only the scancode.
  ev.key.keysym.sym = SDL_GetKeyFromScancode(ev.key.keysym.scancode);
  Push(ev);
}

void InjectText(std::string_view utf8) {
  SDL_Event ev{};
  ev.type = SDL_TEXTINPUT;
  // The event holds a fixed array, so longer text is cut to fit with one byte kept for the
  // terminator.
  size_t n = std::min(utf8.size(), sizeof(ev.text.text) - 1);
  std::memcpy(ev.text.text, utf8.data(), n);
  ev.text.text[n] = '\0';
  Push(ev);
}

void InjectWindowChange(WindowChange change, int width, int height) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  switch (change) {
    case WindowChange::FocusGained:
      ev.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
      break;
    case WindowChange::FocusLost:
      ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
      break;
    case WindowChange::Minimized:
      ev.window.event = SDL_WINDOWEVENT_MINIMIZED;
      break;
    case WindowChange::Hidden:
      ev.window.event = SDL_WINDOWEVENT_HIDDEN;
      break;
    case WindowChange::Restored:
      ev.window.event = SDL_WINDOWEVENT_RESTORED;
      break;
    case WindowChange::Shown:
      ev.window.event = SDL_WINDOWEVENT_SHOWN;
      break;
    case WindowChange::Resized:
      ev.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
      break;
  }
  // Only a headless window takes its new size from these two; a real one asks SDL for its drawable
  // size.
  ev.window.data1 = width;
  ev.window.data2 = height;
  Push(ev);
}

void InjectAppBackground(bool background) {
  SDL_Event ev{};
  ev.type = background ? SDL_APP_DIDENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
  Push(ev);
}

void InjectQuit() {
  SDL_Event ev{};
  ev.type = SDL_QUIT;
  Push(ev);
}

}  // namespace tellomi
