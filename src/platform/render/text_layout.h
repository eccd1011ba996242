#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/render/rich_text.h"

namespace tellomi {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct FontMetrics {
  float ascent = 0;   // above the baseline
  float descent = 0;  // below the baseline, positive
  float lineSkip = 0;
};

// What the layout needs to know about fonts. Font 0 is the main font, others are fallbacks.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual int FontFor(char32_t codePoint) = 0;
  virtual float Width(std::string_view utf8, int font, int size) = 0;
  virtual FontMetrics Metrics(int font, int size) = 0;
};

struct LayoutOptions {
  float wrapWidth = 0;    // 0: break only at "\n"
  float lineSpacing = 1;  // times the font's line skip
  HAlign align = HAlign::Left;
  float scale = 1;  // multiplies every span size (best fit)
};

struct LaidRun {
  std::string text;
  Color color;
  int size = 0;  // whole pixels, as the font is opened
  int font = 0;
  float x = 0;
  float baseline = 0;
  float width = 0;
};

struct LaidLine {
  float top = 0;
  float baseline = 0;
  float width = 0;
  float height = 0;  // ascent + descent
};

// Lines are aligned against the widest one; the block starts at (0, 0).
struct TextLayout {
  std::vector<LaidRun> runs;
  std::vector<LaidLine> lines;
  float width = 0;
  float height = 0;
};

// Word wrap at spaces; CJK characters may break anywhere; a word longer than the wrap width is
// split between characters. Spaces at a wrap point are dropped, spaces after "\n" are kept.
TextLayout LayoutText(const std::vector<TextSpan>& spans, const LayoutOptions& options,
                      TextMeasure& measure);

// Characters that may start or end a line on their own (Han, kana, Hangul, fullwidth forms).
bool IsCjkBreakable(char32_t cp);

}  // namespace tellomi
