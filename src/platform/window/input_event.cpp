/*
 * Names keys for display and trims text by whole UTF-8 characters.
 */
#include "platform/window/input_event.h"

#include <array>

namespace tellomi {

std::string_view KeyName(Key key) {
  // Indexed by the Key value, so the names must follow the enum's order exactly.
  static constexpr std::array<std::string_view, static_cast<size_t>(Key::F12) + 1> kNames = {
      "Unknown", "Escape", "AndroidBack", "A",     "B",     "C",         "D",      "E",   "F",
      "G",       "H",      "I",           "J",     "K",     "L",         "M",      "N",   "O",
      "P",       "Q",      "R",           "S",     "T",     "U",         "V",      "W",   "X",
      "Y",       "Z",      "0",           "1",     "2",     "3",         "4",      "5",   "6",
      "7",       "8",      "9",           "Space", "Enter", "Backspace", "Delete", "Tab", "Left",
      "Right",   "Up",     "Down",        "Home",  "End",   "F1",        "F2",     "F3",  "F4",
      "F5",      "F6",     "F7",          "F8",    "F9",    "F10",       "F11",    "F12"};
  // A missing name would leave the last slot empty and fail here; two swapped names would go
  // unnoticed.
  static_assert(kNames.back() == "F12", "KeyName table out of step with Key");
  auto i = static_cast<size_t>(key);
  return i < kNames.size() ? kNames[i] : "Unknown";
}

void EraseLastCodePoint(std::string& text) {
  if (text.empty()) return;
  size_t i = text.size() - 1;
  // Step back over continuation bytes (10xxxxxx), at most three of them.
  int steps = 0;
  // For "aé" (61 C3 A9) this steps from A9 to C3, and the erase leaves "a".
  while (i > 0 && steps < 3 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
    --i;
    ++steps;
  }
  text.erase(i);
}

}  // namespace tellomi
