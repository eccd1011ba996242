/*
 * Finds a key by comparing the text with KeyName for each value in turn, ignoring case.
 */
#include "platform/input/keys.h"

#include <cctype>

namespace tellomi {

namespace {

// The unsigned char casts keep bytes above 127 within the range tolower accepts.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

Key KeyFromName(std::string_view name) {
  if (SameText(name, "Back")) return Key::Escape;
  // Only values 1 to F12 are tried, so the order of the enum matters.
  for (int k = 1; k <= static_cast<int>(Key::F12); ++k)
    if (SameText(KeyName(static_cast<Key>(k)), name)) return static_cast<Key>(k);
  return Key::Unknown;
}

}  // namespace tellomi
