#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace tellomi {

// A stretch of text in one colour and size.
struct TextSpan {
  std::string text;
  Color color;
  float size = 0;
  bool operator==(const TextSpan&) const = default;
};

// Splits inline markup into spans. Understood tags, nestable:
//   <color=#RRGGBB> <color=#RRGGBBAA> ... </color>    <size=N> ... </size>   (N in pixels)
// A closing tag ends the innermost open tag of its kind; tags left open run to the end. Anything
// else that looks like a tag (unknown names, bad colours, a stray closing tag) stays as text.
// Neighbouring spans of the same style are merged; empty spans are left out.
std::vector<TextSpan> ParseRichText(std::string_view markup, Color baseColor, float baseSize);

// The text without its markup.
std::string StripRichText(std::string_view markup);

// "#RRGGBB" or "#RRGGBBAA", either case. False (out untouched) for anything else.
bool ParseHexColor(std::string_view text, Color& out);

// Next code point from s at i, advancing i; malformed bytes give U+FFFD and skip one byte.
char32_t DecodeUtf8(std::string_view s, size_t& i);
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace tellomi
