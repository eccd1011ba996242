#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/math.h"

namespace tellomi {

// clang-format off
enum class Key : uint8_t {
  Unknown,
  Escape,
  AndroidBack,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space,
  Enter,
  Backspace,
  Delete,
  Tab,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

// "A", "F3", "Escape"... for logs and debug key bindings.
std::string_view KeyName(Key key);

enum class InputEventType : uint8_t {
  PointerDown,
  PointerUp,
  PointerMove,
  KeyDown,
  KeyUp,
  TextInput,    // committed text, UTF-8
  TextEditing,  // IME composition in progress, replaces the previous one
  FocusGained,
  FocusLost,
  Background,  // minimised, hidden, or the app was sent to the background
  Foreground,  // restored / shown again
  Resized,     // new drawable size in pixels
  Quit,
};

struct InputEvent {
  InputEventType type = InputEventType::Quit;
  // Pointer events: drawable pixels, y down. The pointer is the first finger or the left mouse.
  Vec2 position;
  // PointerMove: whether the pointer is pressed (a mouse may move without a button held).
  bool pressed = false;
  bool fromTouch = false;
  Key key = Key::Unknown;
  bool repeat = false;
  std::string text;
  int width = 0, height = 0;  // Resized
};

// Removes the last UTF-8 code point (what Backspace does in a one-line field).
void EraseLastCodePoint(std::string& text);

}  // namespace tellomi
