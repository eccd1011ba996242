#pragma once

#include <cstdint>
#include <string_view>

namespace tellomi {

// Synthetic OS events on the real queue, so tests and input replays go through the same
// translation as a person at the device. Window::PollEvents picks them up.

enum class MouseButton { Left = 1, Middle = 2, Right = 3 };
enum class FingerPhase { Down, Move, Up };
enum class WindowChange { FocusGained, FocusLost, Minimized, Hidden, Restored, Shown, Resized };

// Window points. `fromTouch`: what the OS sends as the mouse twin of a touch.
void InjectMouseButton(int x, int y, MouseButton button, bool down, bool fromTouch = false);
void InjectMouseMove(int x, int y, bool fromTouch = false);
// Position normalised to 0..1 of the window.
void InjectFinger(int64_t fingerId, FingerPhase phase, float x, float y);
// `scancode` is the USB HID usage id, as SDL numbers keys (A = 4, Escape = 41, AC Back = 270).
void InjectKey(int scancode, bool down, bool repeat = false);
void InjectText(std::string_view utf8);
// Resized takes the new size in window points.
void InjectWindowChange(WindowChange change, int width = 0, int height = 0);
void InjectAppBackground(bool background);
void InjectQuit();

}  // namespace tellomi
