/*
 * Lays out styled text, draws it into an image with SDL_ttf and keeps the results as renderer
 * textures. Layout measures through TtfMeasure, which takes its fonts from the same pool that
 * Rasterize draws with, and FitScale repeats the measuring to find a size that fits a box.
 * TextCache sits on top: Get returns a stored texture or rasterises a new one, and Draw places it
 * in a box and submits it. The font pool is emptied when full, so a font pointer may be dead after
 * the next Open.
 */
#include "platform/render/text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "platform/core/log.h"

namespace tellomi {

namespace {

// An index into kFontFiles, tried for characters the main font lacks.
constexpr int kFallbackFile = 3;
constexpr size_t kMaxOpenFonts = 48;

// The order matters: FileOf, MainFile, Ready and kFallbackFile all refer to these entries by
// number.
const std::array<const char*, 4> kFontFiles = {
    "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
};

int FileOf(FontFace face) {
  switch (face) {
    case FontFace::Display:
      return 0;
    case FontFace::Body:
      return 1;
    case FontFace::BodyBold:
      return 2;
  }
  return 1;
}

// Coverage (alpha) of a TTF surface, row by row.
std::vector<uint8_t> Coverage(SDL_Surface* s) {
  // Packed without row padding, so later code can index it as y * w + x.
  std::vector<uint8_t> out(static_cast<size_t>(s->w) * s->h);
  SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? s
                          : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) return {};
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    // Pitch is in bytes and may be more than four times the width, so the row start is worked out
    // on a byte pointer.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(argb->pixels) +
                                                      static_cast<size_t>(y) * argb->pitch);
    for (int x = 0; x < argb->w; ++x) out[static_cast<size_t>(y) * argb->w + x] = row[x] >> 24;
  }
  SDL_UnlockSurface(argb);
  // Only the converted copy is freed here; the surface passed in stays the caller's.
  if (argb != s) SDL_FreeSurface(argb);
  return out;
}

}  // namespace

struct TextRasterizer::Impl {
  // Set only when TTF_Init succeeded. Open refuses to work without it, and TTF_Quit is called only
  // with it.
  bool ttf = false;
  // The outline is part of the key because it is set on the font object itself: plain and outlined
  // text of one size need two objects.
  std::map<std::tuple<int, int, int>, TTF_Font*> fonts;  // (file, size, outline)
  std::set<int> missing;                                 // files that failed to open, logged once

  // Fonts have to be closed before SDL_ttf shuts down.
  ~Impl() {
    for (auto& [key, font] : fonts) {
      if (font) TTF_CloseFont(font);
    }
    if (ttf) TTF_Quit();
  }

  // Returns null when SDL_ttf did not start or the file failed before. The pool keeps ownership,
  // so callers never close the result. The size is clamped before the key is made, so sizes 0 and
  // 1 share an entry.
  TTF_Font* Open(int file, int size, int outline) {
    if (!ttf || missing.count(file)) return nullptr;
    size = std::clamp(size, 1, 1000);
    auto key = std::make_tuple(file, size, outline);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    // All fonts are closed at once, which kills every pointer handed out earlier. Callers must be
    // done with one font before they open another.
    if (fonts.size() >= kMaxOpenFonts) {
      for (auto& [k, f] : fonts) TTF_CloseFont(f);
      fonts.clear();
    }
    TTF_Font* font = TTF_OpenFontIndex(kFontFiles[file], size, 0);
    if (!font) {
      // Recorded per file, not per size, so one failure stops further attempts at any size.
      missing.insert(file);
      LogWarn("Font {} not opened: {}", kFontFiles[file], TTF_GetError());
      return nullptr;
    }
    if (outline > 0) TTF_SetFontOutline(font, outline);
    fonts[key] = font;
    return font;
  }

  // The main font of a face: the display font falls back to DejaVu Bold when it is missing.
  int MainFile(FontFace face) {
    // Size 16 is only a probe for whether the file opens.
    int file = FileOf(face);
    if (Open(file, 16, 0)) return file;
    if (Open(2, 16, 0)) return 2;
    // Returned without a probe; if this file is missing too, Open gives null and callers handle
    // that.
    return 1;
  }
};

namespace {

// Gives the layout code its measurements. The layout knows fonts as 0 (main) and 1 (fallback), and
// File turns those numbers into entries of kFontFiles.
class TtfMeasure : public TextMeasure {
 public:
  TtfMeasure(TextRasterizer::Impl& fonts, int mainFile) : fonts_(fonts), main_(mainFile) {}

  int File(int font) const { return font == 0 ? main_ : kFallbackFile; }

  int FontFor(char32_t cp) override {
    TTF_Font* main = fonts_.Open(main_, 16, 0);
    if (main && TTF_GlyphIsProvided32(main, cp)) return 0;
    TTF_Font* fallback = fonts_.Open(kFallbackFile, 16, 0);
    if (fallback && TTF_GlyphIsProvided32(fallback, cp)) return 1;
    // Neither font has the character, so the main one is used and draws its own missing-glyph
    // mark.
    return 0;
  }
  float Width(std::string_view utf8, int font, int size) override {
    TTF_Font* f = fonts_.Open(File(font), size, 0);
    if (!f || utf8.empty()) return 0;
    // A string_view need not end in a zero byte, which TTF_SizeUTF8 relies on.
    std::string text(utf8);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w);
  }
  FontMetrics Metrics(int font, int size) override {
    TTF_Font* f = fonts_.Open(File(font), size, 0);
    if (!f) return {};
    // SDL_ttf gives the descent as a negative number below the baseline; it is negated to a
    // distance, so -4 becomes 4.
    return {static_cast<float>(TTF_FontAscent(f)), static_cast<float>(-TTF_FontDescent(f)),
            static_cast<float>(TTF_FontLineSkip(f))};
  }

 private:
  TextRasterizer::Impl& fonts_;
  int main_;
};

std::vector<TextSpan> Spans(std::string_view text, const TextStyle& style) {
  if (style.richText) return ParseRichText(text, style.color, style.size);
  if (text.empty()) return {};
  return {TextSpan{std::string(text), style.color, style.size}};
}

// A requested outline never rounds away: width 1 at scale 0.3 still gives 1 pixel, while width 2
// at scale 1.5 gives 3.
int OutlinePixels(const TextStyle& style, float scale) {
  if (style.outline <= 0) return 0;
  return std::max(1, static_cast<int>(std::lround(style.outline * scale)));
}

// Whole pixels, because Rasterize casts these to integers. A fully transparent shadow gives zero
// and so takes no room in the image.
Vec2 ShadowPixels(const TextStyle& style, float scale) {
  if (style.shadowColor.a <= 0) return {};
  return {std::round(style.shadowOffset.x * scale), std::round(style.shadowOffset.y * scale)};
}

}  // namespace

TextRasterizer::TextRasterizer() : impl_(std::make_unique<Impl>()) {
  if (TTF_Init() == 0) {
    impl_->ttf = true;
  } else {
    LogError("SDL_ttf did not start: {}", TTF_GetError());
  }
}

// Defined here because destroying impl_ needs the complete Impl type.
TextRasterizer::~TextRasterizer() = default;

// Either the body or the display font is enough.
bool TextRasterizer::Ready() {
  return impl_->ttf && (impl_->Open(1, 16, 0) || impl_->Open(0, 16, 0));
}

// The listed path for the face, without checking that it opens or applying MainFile's fallback.
std::string TextRasterizer::FontFile(FontFace face) {
  return kFontFiles[FileOf(face)];
}
std::string TextRasterizer::FallbackFontFile() {
  return kFontFiles[kFallbackFile];
}

TextLayout TextRasterizer::Layout(std::string_view text, const TextStyle& style, float scale) {
  TtfMeasure measure(*impl_, impl_->MainFile(style.font));
  LayoutOptions opt;
  opt.wrapWidth = style.wrapWidth;
  opt.lineSpacing = style.lineSpacing;
  opt.align = style.hAlign;
  opt.scale = scale;
  return LayoutText(Spans(text, style), opt, measure);
}

// The outline adds to both sides, the shadow to one. A 100.2 x 20 layout with outline 2 and shadow
// (3, -1) measures 108 x 25. Rasterize sizes its image with the same sums; they must stay equal or
// text fitted by FitScale would not match its box.
Vec2 TextRasterizer::Measure(std::string_view text, const TextStyle& style, float scale) {
  TextLayout layout = Layout(text, style, scale);
  if (layout.width <= 0 || layout.height <= 0) return {};
  int pad = OutlinePixels(style, scale);
  Vec2 shadow = ShadowPixels(style, scale);
  return {std::ceil(layout.width) + 2 * pad + std::fabs(shadow.x),
          std::ceil(layout.height) + 2 * pad + std::fabs(shadow.y)};
}

// Never enlarges: the result is at most 1. The binary search relies on smaller sizes fitting
// whenever a larger one does.
float TextRasterizer::FitScale(std::string_view text, const TextStyle& style, Vec2 box) {
  auto fits = [&](float scale) {
    Vec2 m = Measure(text, style, scale);
    return m.x <= box.x + 0.5f && m.y <= box.y + 0.5f;
  };
  // Also keeps a zero size away from the divisions below.
  if (style.size <= 0 || fits(1)) return 1;
  int lo = std::max(1, static_cast<int>(std::ceil(style.minSize)));
  int hi = static_cast<int>(std::floor(style.size)) - 1;
  // No whole size is left to try. A minimum at or above the style's size gives 1, so the text is
  // not scaled up to it.
  if (hi < lo) return std::min(1.0f, lo / style.size);
  // Largest whole size that fits; the minimum when none does.
  int best = lo;
  // With size 40, minimum 10 and 30 the largest that fits, the sizes tried are 24, 32, 28, 30 and
  // 31; best ends at 30 and the scale is 0.75.
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (fits(mid / style.size)) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return best / style.size;
}

RenderedText TextRasterizer::Rasterize(std::string_view text, const TextStyle& style, float scale) {
  RenderedText out;
  out.scale = scale;
  int mainFile = impl_->MainFile(style.font);
  out.layout = Layout(text, style, scale);
  const TextLayout& layout = out.layout;
  // Nothing visible: the image stays empty, while scale and layout are still filled in.
  if (layout.width <= 0 || layout.height <= 0) return out;
  int pad = OutlinePixels(style, scale);
  Vec2 shadow = ShadowPixels(style, scale);
  // Where the layout's (0, 0) lands in the image. A shadow to the left or upwards pushes the text
  // away from that edge: outline 2 and shadow x -3 give 5, so the outline starts at 3 and its
  // shadow at 0.
  out.origin = {pad + std::max(0.0f, -shadow.x), pad + std::max(0.0f, -shadow.y)};
  int w = static_cast<int>(std::ceil(layout.width) + 2 * pad + std::fabs(shadow.x));
  int h = static_cast<int>(std::ceil(layout.height) + 2 * pad + std::fabs(shadow.y));
  out.image = Image(w, h);

  // Coverage is collected for all runs first, since the drawing below passes over them several
  // times. An empty `outline` means that the run has none.
  struct Piece {
    std::vector<uint8_t> fill, outline;
    int fw = 0, fh = 0, ow = 0, oh = 0;
    int x = 0, y = 0;  // top-left of the fill surface in the image
    Color color;
  };
  std::vector<Piece> pieces;
  // Only the alpha is kept from these surfaces; the real colours come in when compositing.
  const SDL_Color white{255, 255, 255, 255};
  for (const LaidRun& run : layout.runs) {
    int file = run.font == 0 ? mainFile : kFallbackFile;
    TTF_Font* font = impl_->Open(file, run.size, 0);
    if (!font) continue;
    SDL_Surface* fill = TTF_RenderUTF8_Blended(font, run.text.c_str(), white);
    if (!fill) continue;  // e.g. only spaces
    Piece p;
    p.fill = Coverage(fill);
    p.fw = fill->w;
    p.fh = fill->h;
    SDL_FreeSurface(fill);
    p.x = static_cast<int>(std::lround(out.origin.x + run.x));
    // The surface's top is one ascent above the baseline: origin 2, baseline 30 and ascent 24 give
    // 8. This must be read before the outlined font is opened, because that may close `font`.
    p.y = static_cast<int>(std::lround(out.origin.y + run.baseline - TTF_FontAscent(font)));
    p.color = run.color;
    if (pad > 0) {
      // If the outlined font or its surface fails, the run is still drawn, just without an
      // outline.
      if (TTF_Font* of = impl_->Open(file, run.size, pad)) {
        if (SDL_Surface* o = TTF_RenderUTF8_Blended(of, run.text.c_str(), white)) {
          p.outline = Coverage(o);
          p.ow = o->w;
          p.oh = o->h;
          SDL_FreeSurface(o);
        }
      }
    }
    pieces.push_back(std::move(p));
  }
  // The outlined glyphs are centred on the plain ones.
  auto outlinePos = [](const Piece& p) {
    // Half of the extra size goes to each side: a fill 50 wide at x 10 with an outline 54 wide
    // puts the outline at x 8.
    return std::pair{p.x - (p.ow - p.fw) / 2, p.y - (p.oh - p.fh) / 2};
  };
  // All shadows are drawn, then all outlines, then all fills, so one run's outline or shadow
  // cannot cover a neighbour's fill. A shadow whose offset rounds to zero is skipped.
  if (shadow.x != 0 || shadow.y != 0) {
    int sx = static_cast<int>(shadow.x), sy = static_cast<int>(shadow.y);
    for (const Piece& p : pieces) {
      // The run's own alpha weakens its shadow: 0.5 on a shadow of 0.5 gives 0.25.
      Color c = style.shadowColor.WithAlpha(style.shadowColor.a * p.color.a);
      if (!p.outline.empty()) {
        auto [ox, oy] = outlinePos(p);
        CompositeCoverage(out.image, p.outline, p.ow, p.oh, ox + sx, oy + sy, c);
      } else {
        CompositeCoverage(out.image, p.fill, p.fw, p.fh, p.x + sx, p.y + sy, c);
      }
    }
  }
  for (const Piece& p : pieces) {
    if (p.outline.empty()) continue;
    auto [ox, oy] = outlinePos(p);
    Color c = style.outlineColor.WithAlpha(style.outlineColor.a * p.color.a);
    CompositeCoverage(out.image, p.outline, p.ow, p.oh, ox, oy, c);
  }
  for (const Piece& p : pieces) CompositeCoverage(out.image, p.fill, p.fw, p.fh, p.x, p.y, p.color);
  return out;
}

// ---------------------------------------------------------------------------------------------

TextCache::TextCache(Renderer& renderer, TextRasterizer& rasterizer, size_t capacity,
                     size_t byteBudget)
    : renderer_(renderer),
      rasterizer_(rasterizer),
      capacity_(std::max<size_t>(1, capacity)),
      byteBudget_(byteBudget) {}

// The cache destroys its textures through the renderer, so the renderer must outlive it.
TextCache::~TextCache() {
  Clear();
}

// Textures returned earlier by Get are dead after this. Both containers are emptied together
// because index_ holds iterators into lru_.
void TextCache::Clear() {
  for (Entry& e : lru_) {
    if (e.value.texture) renderer_.DestroyTexture(e.value.texture);
  }
  lru_.clear();
  index_.clear();
  bytes_ = 0;
}

TextTexture TextCache::Get(std::string_view text, const TextStyle& style, Vec2 fitBox) {
  bool fit = style.bestFit && fitBox.x > 0 && fitBox.y > 0;
  const Color& c = style.color;
  const Color& oc = style.outlineColor;
  const Color& sc = style.shadowColor;
  // The key has to hold everything that changes the pixels; a new style field left out would
  // return the wrong label. The box counts only when fitting, so resizing other labels' boxes
  // reuses their entry. The text goes last, so separators inside it cannot be taken for fields.
  std::string key = fmt::format(
      "{}|{}|{}|{},{},{},{}|{}|{}|{}|{}|{}|{},{},{},{}|{},{}|{},{},{},{}|{}|{}|{}|{},{}|",
      static_cast<int>(style.font), style.size, text.size(), c.r, c.g, c.b, c.a,
      static_cast<int>(style.hAlign), static_cast<int>(style.vAlign), style.wrapWidth,
      style.lineSpacing, style.outline, oc.r, oc.g, oc.b, oc.a, style.shadowOffset.x,
      style.shadowOffset.y, sc.r, sc.g, sc.b, sc.a, style.richText, fit, style.minSize,
      fit ? fitBox.x : 0, fit ? fitBox.y : 0);
  key.append(text);
  if (auto it = index_.find(key); it != index_.end()) {
    // splice moves the node without invalidating its iterator, so index_ needs no update.
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->value;
  }
  float scale = fit ? rasterizer_.FitScale(text, style, fitBox) : 1;
  RenderedText r = rasterizer_.Rasterize(text, style, scale);
  ++rasterCount_;
  TextTexture value;
  value.scale = scale;
  // A label without an image or texture is stored as well, at zero bytes, so it is not rasterised
  // again on each call.
  if (!r.image.Empty()) {
    value.texture = renderer_.CreateTexture(r.image);
    if (value.texture) {
      value.width = r.image.width;
      value.height = r.image.height;
    }
  }
  auto bytesOf = [](const TextTexture& t) { return size_t(t.width) * size_t(t.height) * 4; };
  lru_.push_front({std::move(key), value});
  // The key was moved into the entry, so it is read back from there.
  index_[lru_.front().key] = lru_.begin();
  bytes_ += bytesOf(value);
  // The newest label stays even when it alone is over the budget.
  while (lru_.size() > 1 && (lru_.size() > capacity_ || bytes_ > byteBudget_)) {
    Entry& old = lru_.back();
    bytes_ -= bytesOf(old.value);
    if (old.value.texture) renderer_.DestroyTexture(old.value.texture);
    // Must come before pop_back, which destroys the key used here.
    index_.erase(old.key);
    lru_.pop_back();
  }
  return value;
}

RectF TextCache::Draw(std::string_view text, const TextStyle& style, const RectF& box,
                      const DrawKeys& keys, Color tint) {
  TextTexture t = Get(text, style, {box.w, box.h});
  if (!t.texture) return {};
  // Alignment value 0 puts none of the spare room before the text, 1 half of it, and others all of
  // it.
  auto factor = [](int a) { return a == 0 ? 0.0f : a == 1 ? 0.5f : 1.0f; };
  float fx = factor(static_cast<int>(style.hAlign));
  float fy = factor(static_cast<int>(style.vAlign));
  // In a box at x 10 and 100 wide, a centred label 40 wide starts at 40. A label larger than the
  // box gives negative room and hangs over its edges. Rounding keeps the texture on whole pixels,
  // so it stays sharp.
  RectF r{std::round(box.x + (box.w - t.width) * fx), std::round(box.y + (box.h - t.height) * fy),
          static_cast<float>(t.width), static_cast<float>(t.height)};
  DrawItem item = MakeRect(r, tint, t.texture);
  ApplyKeys(item, keys);
  renderer_.Submit(std::move(item));
  return r;
}

}  // namespace tellomi
