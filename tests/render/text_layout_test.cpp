/*
 * Checks how styled text is split into lines and placed, with a fake measurer so that the expected
 * positions are plain arithmetic instead of font data. The tests pass spans and options to
 * LayoutText, which asks the measurer for fonts, widths and metrics, then read back the lines and
 * runs. At size 10 a line rises 8 px above its baseline, falls 2 px below it and steps 12.5 px to
 * the next, so a change to those factors means reworking the geometry numbers.
 */
#include "platform/render/text_layout.h"

#include <gtest/gtest.h>

namespace tellomi {
namespace {

// Monospace stand-in: Latin is half the size wide, CJK (from font 1) a full size wide.
class FakeMeasure : public TextMeasure {
 public:
  int FontFor(char32_t cp) override { return IsCjkBreakable(cp) ? 1 : 0; }
  float Width(std::string_view utf8, int font, int size) override {
    float w = 0;
    size_t i = 0;
    while (i < utf8.size()) {
      // Moves i past one whole code point, so a three-byte CJK character is counted once. The loop
      // relies on this to end.
      DecodeUtf8(utf8, i);
      w += font == 1 ? size : size * 0.5f;
    }
    return w;
  }
  FontMetrics Metrics(int, int size) override { return {size * 0.8f, size * 0.2f, size * 1.25f}; }
};

std::vector<TextSpan> Plain(const char* text, float size = 10) {
  return {TextSpan{text, Color::Black(), size}};
}

// The text of each line, runs joined.
std::vector<std::string> LineTexts(const TextLayout& layout) {
  std::vector<std::string> out(layout.lines.size());
  size_t line = 0;
  for (const LaidRun& r : layout.runs) {
    while (line + 1 < layout.lines.size() && r.baseline > layout.lines[line].baseline) ++line;
    out[line] += r.text;
  }
  return out;
}

struct WrapCase {
  const char* name;
  const char* text;
  float wrap;
  std::vector<std::string> lines;
};

// A wrap of 0 turns wrapping off. "save the cat" takes 60 px, so a wrap of 60 keeps it whole and
// 40 holds just "save the". A word too long for a line first moves to a new one and is then cut,
// even though "ab a" would fill 20 px.
TEST(TextLayout, LineBreaking) {
  FakeMeasure m;
  // At size 10 a Latin character is 5 px wide.
  const WrapCase cases[] = {
      {"NoWrapOneLine", "save the cat", 0, {"save the cat"}},
      {"FitsExactly", "save the cat", 60, {"save the cat"}},
      {"BreaksAtSpaceAndDropsIt", "save the cat", 40, {"save the", "cat"}},
      {"EveryWord", "aa bb cc", 12, {"aa", "bb", "cc"}},
      {"ExplicitNewline", "one\ntwo", 0, {"one", "two"}},
      {"EmptyLinesKept", "a\n\nb", 0, {"a", "", "b"}},
      {"TrailingNewline", "a\n", 0, {"a", ""}},
      {"SpacesAfterNewlineKept", "a\n  b", 0, {"a", "  b"}},
      {"LongWordSplits", "abcdefghij", 20, {"abcd", "efgh", "ij"}},
      {"LongWordAfterShort", "ab abcdefgh", 20, {"ab", "abcd", "efgh"}},
      {"CjkBreaksAnywhere",
       "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C",
       20,
       {"\xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xB8\x96\xE7\x95\x8C"}},
      {"TabIsSpace", "a\tb", 0, {"a b"}},
  };
  for (const WrapCase& c : cases) {
    LayoutOptions opt;
    opt.wrapWidth = c.wrap;
    TextLayout layout = LayoutText(Plain(c.text), opt, m);
    EXPECT_EQ(LineTexts(layout), c.lines) << c.name;
    if (c.wrap > 0) {
      // The dropped space must not count: "save the" is 40 px, and 45 with the space would fail.
      for (const LaidLine& l : layout.lines) EXPECT_LE(l.width, c.wrap) << c.name;
    }
  }
}

TEST(TextLayout, EmptyTextHasNoSize) {
  FakeMeasure m;
  TextLayout layout = LayoutText({}, {}, m);
  EXPECT_TRUE(layout.lines.empty());
  EXPECT_EQ(layout.width, 0);
  EXPECT_EQ(layout.height, 0);
}

TEST(TextLayout, LineGeometryAndSpacing) {
  FakeMeasure m;
  LayoutOptions opt;
  TextLayout layout = LayoutText(Plain("ab\ncdef"), opt, m);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_FLOAT_EQ(layout.lines[0].baseline, 8);
  EXPECT_FLOAT_EQ(layout.lines[1].top, 12.5f);
  EXPECT_FLOAT_EQ(layout.width, 20);
  // The last line adds only its own 8 + 2 px to its top at 12.5, not a full 12.5 step.
  EXPECT_FLOAT_EQ(layout.height, 22.5f);
  opt.lineSpacing = 2;
  TextLayout spaced = LayoutText(Plain("ab\ncdef"), opt, m);
  EXPECT_FLOAT_EQ(spaced.lines[1].top, 25);
}

TEST(TextLayout, AlignmentAgainstTheWidestLine) {
  FakeMeasure m;
  struct Case {
    HAlign align;
    float shortLineX;
  };
  // The lines are 10 and 30 px wide, so the short one has 20 px of slack: centre takes half, right
  // takes all.
  for (const Case& c : {Case{HAlign::Left, 0}, Case{HAlign::Center, 10}, Case{HAlign::Right, 20}}) {
    LayoutOptions opt;
    opt.align = c.align;
    TextLayout layout = LayoutText(Plain("ab\nabcdef"), opt, m);
    ASSERT_EQ(layout.runs.size(), 2u);
    EXPECT_FLOAT_EQ(layout.runs[0].x, c.shortLineX);
    EXPECT_FLOAT_EQ(layout.runs[1].x, 0);
  }
}

TEST(TextLayout, MixedSizesShareABaseline) {
  FakeMeasure m;
  std::vector<TextSpan> spans = {
      {"a", Color::Black(), 10}, {"B", Color::Red(), 30}, {"c", Color::Black(), 10}};
  TextLayout layout = LayoutText(spans, {}, m);
  ASSERT_EQ(layout.runs.size(), 3u);
  for (const LaidRun& r : layout.runs) EXPECT_FLOAT_EQ(r.baseline, 24);  // 0.8 * 30
  EXPECT_FLOAT_EQ(layout.runs[1].x, 5);
  EXPECT_FLOAT_EQ(layout.runs[2].x, 20);
  EXPECT_EQ(layout.runs[1].color, Color::Red());
  // The biggest span sets the height as well: 24 px above the baseline and 6 below.
  EXPECT_FLOAT_EQ(layout.height, 30);
}

TEST(TextLayout, StyleChangeInsideAWordDoesNotBreakIt) {
  FakeMeasure m;
  std::vector<TextSpan> spans = {{"xx he", Color::Black(), 10}, {"llo", Color::Red(), 10}};
  LayoutOptions opt;
  // "xx he" is 25 px and would fit, but "xx hello" is 40, so the whole word has to move down,
  // across the span boundary.
  opt.wrapWidth = 30;
  TextLayout layout = LayoutText(spans, opt, m);
  EXPECT_EQ(LineTexts(layout), (std::vector<std::string>{"xx", "hello"}));
}

TEST(TextLayout, FallbackGlyphsGetTheirOwnRun) {
  FakeMeasure m;
  TextLayout layout = LayoutText(Plain("ok \xE5\xA5\xBD!"), {}, m);
  ASSERT_EQ(layout.runs.size(), 3u);
  EXPECT_EQ(layout.runs[0].font, 0);
  EXPECT_EQ(layout.runs[1].font, 1);
  EXPECT_EQ(layout.runs[1].text, "\xE5\xA5\xBD");
  EXPECT_EQ(layout.runs[2].font, 0);
  EXPECT_FLOAT_EQ(layout.width, 15 + 10 + 5);
}

TEST(TextLayout, ScaleRoundsSizesToWholePixels) {
  FakeMeasure m;
  LayoutOptions opt;
  opt.scale = 0.55f;
  TextLayout layout = LayoutText(Plain("ab", 20), opt, m);
  ASSERT_EQ(layout.runs.size(), 1u);
  EXPECT_EQ(layout.runs[0].size, 11);
  EXPECT_FLOAT_EQ(layout.width, 11);
}

}  // namespace
}  // namespace tellomi
