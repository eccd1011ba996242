/*
 * Breaks styled text into lines and positions its runs of equal style, without drawing anything.
 * LayoutText flattens the spans into one glyph list, cuts it into words and decides where lines
 * end, while LineBuilder measures and collects the runs of the current line. EndLine fixes a
 * line's vertical place and moves its runs to the output; Finish shifts the lines sideways once
 * the widest is known. Finish must come last, since it moves the result out of the builder.
 */
#include "platform/render/text_layout.h"

#include <algorithm>
#include <cmath>

namespace tellomi {

// The first range takes in kana and CJK punctuation as well as ideographs. The ideographic space
// U+3000 is therefore laid out as a character, since IsSpace accepts only the plain space and tab.
bool IsCjkBreakable(char32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
         (cp >= 0x20000 && cp <= 0x2FFFF);
}

namespace {

// Equality decides where a run ends. Place compares the same fields one by one against a LaidRun,
// so a field added here must be compared there too.
struct Style {
  Color color;
  int size = 0;
  int font = 0;
  bool operator==(const Style&) const = default;
};

struct Glyph {
  char32_t cp;
  Style style;
};

class LineBuilder {
 public:
  LineBuilder(TextMeasure& measure, const LayoutOptions& options)
      : measure_(measure), options_(options) {}

  float Width(const std::vector<Glyph>& glyphs, size_t from, size_t to) {
    float w = 0;
    size_t i = from;
    while (i < to) {
      size_t j = i;
      std::string text;
      while (j < to && glyphs[j].style == glyphs[i].style) AppendUtf8(text, glyphs[j++].cp);
      w += measure_.Width(text, glyphs[i].style.font, glyphs[i].style.size);
      i = j;
    }
    return w;
  }

  void Place(const std::vector<Glyph>& glyphs, size_t from, size_t to) {
    size_t i = from;
    while (i < to) {
      size_t j = i;
      std::string text;
      while (j < to && glyphs[j].style == glyphs[i].style) AppendUtf8(text, glyphs[j++].cp);
      const Style& s = glyphs[i].style;
      float w = measure_.Width(text, s.font, s.size);
      // Words arrive one at a time, so joining equal neighbours keeps a line of one style as a
      // single run. Its width is the sum of the separately measured pieces.
      if (!line_.empty() && line_.back().font == s.font && line_.back().size == s.size &&
          line_.back().color == s.color) {
        line_.back().text += text;
        line_.back().width += w;
      } else {
        line_.push_back({text, s.color, s.size, s.font, x_, 0, w});
      }
      x_ += w;
      lastStyle_ = s;
      i = j;
    }
  }

  float X() const { return x_; }
  bool Empty() const { return line_.empty(); }
  void SetStyle(const Style& s) { lastStyle_ = s; }

  void EndLine() {
    FontMetrics m{0, 0, 0};
    // An empty line still needs a height, so it takes the metrics of the last style set or placed.
    if (line_.empty()) {
      m = measure_.Metrics(lastStyle_.font, lastStyle_.size);
    } else {
      for (const LaidRun& r : line_) {
        FontMetrics rm = measure_.Metrics(r.font, r.size);
        m.ascent = std::max(m.ascent, rm.ascent);
        m.descent = std::max(m.descent, rm.descent);
        m.lineSkip = std::max(m.lineSkip, rm.lineSkip);
      }
    }
    LaidLine line;
    line.top = top_;
    line.baseline = top_ + m.ascent;
    line.width = x_;
    line.height = m.ascent + m.descent;
    for (LaidRun& r : line_) {
      r.baseline = line.baseline;
      out_.runs.push_back(std::move(r));
    }
    lineRuns_.push_back(line_.size());
    out_.lines.push_back(line);
    // With ascent 30, descent 10, line skip 44 and spacing 1.5, the line is 40 high and the next
    // top lies max(44, 40) * 1.5 = 66 lower.
    top_ += std::max(m.lineSkip, line.height) * options_.lineSpacing;
    line_.clear();
    x_ = 0;
  }

  TextLayout Finish() {
    float width = 0;
    for (const LaidLine& l : out_.lines) width = std::max(width, l.width);
    out_.width = width;
    out_.height = out_.lines.empty() ? 0 : out_.lines.back().top + out_.lines.back().height;
    float f = options_.align == HAlign::Left ? 0 : options_.align == HAlign::Center ? 0.5f : 1;
    size_t run = 0;
    for (size_t li = 0; li < out_.lines.size(); ++li) {
      float dx = (width - out_.lines[li].width) * f;
      for (size_t k = 0; k < lineRuns_[li]; ++k) out_.runs[run++].x += dx;
    }
    return std::move(out_);
  }

 private:
  TextMeasure& measure_;
  const LayoutOptions& options_;
  std::vector<LaidRun> line_;
  std::vector<size_t> lineRuns_;
  Style lastStyle_;
  float x_ = 0;
  float top_ = 0;
  TextLayout out_;
};

bool IsSpace(char32_t cp) {
  return cp == ' ' || cp == '\t';
}

}  // namespace

TextLayout LayoutText(const std::vector<TextSpan>& spans, const LayoutOptions& options,
                      TextMeasure& measure) {
  // One list across all spans lets a word whose letters differ in colour or size wrap as a unit.
  std::vector<Glyph> glyphs;
  for (const TextSpan& span : spans) {
    // Sizes are whole pixels and at least 1: size 32 at scale 0.9 is 28.8, which becomes 29.
    int size = std::max(1, static_cast<int>(std::lround(span.size * options.scale)));
    size_t i = 0;
    while (i < span.text.size()) {
      char32_t cp = DecodeUtf8(span.text, i);
      if (cp == '\r') continue;
      if (cp == '\t') cp = ' ';
      int font = (cp == '\n' || cp == ' ') ? 0 : measure.FontFor(cp);
      glyphs.push_back({cp, {span.color, size, font}});
    }
  }
  LineBuilder lines(measure, options);
  if (glyphs.empty()) return lines.Finish();
  // Text of only spaces places no run, so its one line gets its height from this style.
  lines.SetStyle(glyphs.front().style);
  const float wrap = options.wrapWidth;
  size_t i = 0;
  size_t spaceStart = 0, spaceEnd = 0;  // spaces waiting for the next word
  bool softBreak = false;               // the current line began at a wrap point
  while (i < glyphs.size()) {
    char32_t cp = glyphs[i].cp;
    if (cp == '\n') {
      lines.SetStyle(glyphs[i].style);
      lines.EndLine();
      // An empty range means no spaces are pending, so spaces just before a newline are dropped
      // here.
      spaceStart = spaceEnd = ++i;
      softBreak = false;
      continue;
    }
    if (IsSpace(cp)) {
      if (spaceStart == spaceEnd) spaceStart = i;
      spaceEnd = ++i;
      continue;
    }
    // One word: a run of non-space characters, or a single CJK character.
    size_t wordEnd = i + 1;
    if (!IsCjkBreakable(cp)) {
      while (wordEnd < glyphs.size() && !IsSpace(glyphs[wordEnd].cp) &&
             glyphs[wordEnd].cp != '\n' && !IsCjkBreakable(glyphs[wordEnd].cp)) {
        ++wordEnd;
      }
    }
    float spaceW = spaceEnd > spaceStart ? lines.Width(glyphs, spaceStart, spaceEnd) : 0;
    float wordW = lines.Width(glyphs, i, wordEnd);
    bool hasContent = !lines.Empty();
    // With wrap 100, X at 70, a space of 8 and a word of 30, the sum 108 is too wide: the line
    // ends, the space is dropped and the word starts the next line at 0.
    if (wrap > 0 && hasContent && lines.X() + spaceW + wordW > wrap) {
      lines.EndLine();
      softBreak = true;
      spaceW = 0;
    } else if (spaceEnd > spaceStart && (hasContent || !softBreak)) {
      lines.Place(glyphs, spaceStart, spaceEnd);
    }
    spaceStart = spaceEnd = wordEnd;
    if (wrap > 0 && lines.X() + wordW > wrap) {
      // Too long for any line: split it between characters, at least one per line.
      for (size_t k = i; k < wordEnd; ++k) {
        float w = lines.Width(glyphs, k, k + 1);
        // The Empty test places a character wider than the wrap width alone on its line instead of
        // ending empty lines before it.
        if (!lines.Empty() && lines.X() + w > wrap) {
          lines.EndLine();
          softBreak = true;
        }
        lines.Place(glyphs, k, k + 1);
      }
    } else {
      lines.Place(glyphs, i, wordEnd);
    }
    i = wordEnd;
  }
  // Also runs after a final newline, so "a\n" gives two lines, the second empty. Trailing spaces
  // are still pending here and are never placed.
  lines.EndLine();
  return lines.Finish();
}

}  // namespace tellomi
