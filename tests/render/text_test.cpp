/*
 * Tests real text rendering in two layers: the rasterizer, which lays out, measures and draws a
 * styled string into an image, and the cache, which turns those images into renderer textures and
 * reuses them. Glyph shapes depend on the fonts, so most checks compare one result with another or
 * count pixels near a colour instead of matching exact images. The cache tests need a headless
 * renderer and watch its texture count to see that evicted textures are really released.
 */
#include "platform/render/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render_fixture.h"

namespace tellomi {
namespace {

// Pixels whose colour is near `c` and mostly opaque.
int CountNear(const Image& img, Color c, float tol = 0.12f) {
  int n = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      Color p = img.PixelColor(x, y);
      // The comparison yields 0 or 1, which is added to the count. The alpha limit leaves out
      // faint antialiased edges, whose straight colour would otherwise match too.
      n += p.a > 0.7f && std::abs(p.r - c.r) < tol && std::abs(p.g - c.g) < tol &&
           std::abs(p.b - c.b) < tol;
    }
  }
  return n;
}

class TextTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so missing fonts show up as one clear
  // error.
  void SetUp() override { ASSERT_TRUE(text_.Ready()); }
  TextRasterizer text_;
};

TEST_F(TextTest, RendersVisiblePixelsInTheColour) {
  for (FontFace face : {FontFace::Display, FontFace::Body, FontFace::BodyBold}) {
    TextStyle style;
    style.font = face;
    style.size = 32;
    style.color = Color::Red();
    RenderedText r = text_.Rasterize("Rescue!", style);
    ASSERT_FALSE(r.image.Empty()) << static_cast<int>(face);
    EXPECT_GT(r.image.width, r.image.height);
    EXPECT_GT(CountNear(r.image, Color::Red()), 50) << static_cast<int>(face);
    // Straight alpha: even the faint edge pixels keep the text colour.
    int darkEdges = 0;
    // Steps pixel by pixel through RGBA bytes. A red value under 250 on a pixel with some alpha
    // would mean that the edge colour had been blended with black.
    for (size_t i = 0; i < r.image.rgba.size(); i += 4) {
      darkEdges += r.image.rgba[i + 3] > 0 && r.image.rgba[i] < 250;
    }
    EXPECT_EQ(darkEdges, 0);
  }
}

TEST_F(TextTest, EmptyTextIsEmpty) {
  EXPECT_TRUE(text_.Rasterize("", {}).image.Empty());
  EXPECT_EQ(text_.Measure("", {}), Vec2{});
}

TEST_F(TextTest, TagsAreAppliedNotShown) {
  TextStyle style;
  style.color = Color::Black();
  Vec2 plain = text_.Measure("Hi there", style);
  Vec2 tagged = text_.Measure("Hi <color=#FF0000>there</color>", style);
  // A colour tag must leave the advance widths alone, so equal widths prove that the tag took no
  // room.
  EXPECT_FLOAT_EQ(tagged.x, plain.x);
  RenderedText r = text_.Rasterize("Hi <color=#00FF00>there</color>", style);
  EXPECT_GT(CountNear(r.image, Color::Green()), 30);
  EXPECT_GT(CountNear(r.image, Color::Black()), 10);
  // Bigger size tag makes the block taller.
  EXPECT_GT(text_.Measure("Hi <size=64>there</size>", style).y, plain.y * 1.5f);
  // With rich text off the tag is plain text and widens the line.
  style.richText = false;
  EXPECT_GT(text_.Measure("Hi <color=#FF0000>there</color>", style).x, plain.x * 1.5f);
}

TEST_F(TextTest, CjkComesFromTheFallbackFont) {
  TextStyle style;
  style.size = 24;
  TextLayout layout = text_.Layout("OK \xE4\xBD\xA0\xE5\xA5\xBD", style);
  // The space belongs to the Latin run, so one change of font gives exactly two runs.
  ASSERT_EQ(layout.runs.size(), 2u);
  EXPECT_EQ(layout.runs[0].font, 0);
  EXPECT_EQ(layout.runs[1].font, 1);
  RenderedText r = text_.Rasterize("\xE4\xBD\xA0\xE5\xA5\xBD", style);
  EXPECT_GT(r.image.CountVisible(), 40);
}

TEST_F(TextTest, WrapsAndBreaksLines) {
  TextStyle style;
  style.size = 20;
  style.wrapWidth = 120;
  TextLayout layout = text_.Layout("The fire is spreading to the roof, hurry up!", style);
  EXPECT_GE(layout.lines.size(), 3u);
  EXPECT_LE(layout.width, 120);
  style.wrapWidth = 0;
  // With the wrap at 0 only the explicit newlines break the text.
  EXPECT_EQ(text_.Layout("one\ntwo\nthree", style).lines.size(), 3u);
}

TEST_F(TextTest, OutlineAndShadowGrowTheImageAndShowTheirColour) {
  TextStyle style;
  style.size = 40;
  style.color = Color::White();
  Vec2 plain = text_.Measure("Go", style);
  style.outline = 3;
  style.outlineColor = Color::Black();
  RenderedText outlined = text_.Rasterize("Go", style);
  // The outline adds its 3 px on both sides, hence 6 in each direction.
  EXPECT_EQ(outlined.image.width, static_cast<int>(plain.x) + 6);
  EXPECT_EQ(outlined.image.height, static_cast<int>(plain.y) + 6);
  EXPECT_GT(CountNear(outlined.image, Color::Black()), 40);
  EXPECT_GT(CountNear(outlined.image, Color::White()), 40);
  style.outline = 0;
  // A shadow grows the image only on the side it falls: 4 px to the right and 2 px at the top. The
  // origin of (0, 2) records that upward growth, so the text itself can stay in place.
  style.shadowOffset = {4, -2};
  style.shadowColor = Color(0, 0, 1, 1);
  RenderedText shadowed = text_.Rasterize("Go", style);
  EXPECT_EQ(shadowed.image.width, static_cast<int>(plain.x) + 4);
  EXPECT_EQ(shadowed.image.height, static_cast<int>(plain.y) + 2);
  EXPECT_EQ(shadowed.origin, (Vec2{0, 2}));
  EXPECT_GT(CountNear(shadowed.image, Color(0, 0, 1, 1)), 20);
}

TEST_F(TextTest, BestFitShrinksToTheBoxButNotBelowMinimum) {
  TextStyle style;
  style.size = 48;
  style.minSize = 12;
  const char* text = "Level complete";
  Vec2 full = text_.Measure(text, style);
  EXPECT_FLOAT_EQ(text_.FitScale(text, style, full), 1);
  EXPECT_FLOAT_EQ(text_.FitScale(text, style, full * 2), 1);  // never grows
  // Only the width is halved, so it alone forces the shrink. The scale lands near 0.5 but not
  // exactly on it, because font sizes are whole pixels.
  Vec2 box{full.x / 2, full.y};
  float scale = text_.FitScale(text, style, box);
  EXPECT_LT(scale, 0.6f);
  EXPECT_GT(scale, 0.35f);
  EXPECT_LE(text_.Measure(text, style, scale).x, box.x + 0.5f);
  // One pixel size bigger would not fit: it is the largest that does.
  EXPECT_GT(text_.Measure(text, style, scale + 1 / style.size).x, box.x + 0.5f);
  // No size fits a 5 px box, so the minimum wins and the text overflows: 12 / 48 is 0.25.
  EXPECT_FLOAT_EQ(text_.FitScale(text, style, {5, 5}), 12 / 48.0f);
}

class TextCacheTest : public HeadlessRender {
 protected:
  TextRasterizer raster_;
};

TEST_F(TextCacheTest, ReusesTexturesUntilSomethingChanges) {
  TextCache cache(*renderer_, raster_, 8);
  TextStyle style;
  TextTexture a = cache.Get("Score 10", style);
  ASSERT_TRUE(a.texture);
  EXPECT_EQ(cache.Get("Score 10", style).texture, a.texture);
  // The repeated request was a hit. The new text, the new colour and the added outline below each
  // need a raster of their own, which makes 4.
  EXPECT_EQ(cache.RasterCount(), 1);
  cache.Get("Score 11", style);
  style.color = Color::Red();
  cache.Get("Score 10", style);
  style.outline = 2;
  cache.Get("Score 10", style);
  EXPECT_EQ(cache.RasterCount(), 4);
  EXPECT_EQ(cache.Count(), 4u);
  EXPECT_FALSE(cache.Get("", style).texture);
}

TEST_F(TextCacheTest, LeastRecentlyUsedGoesFirst) {
  TextCache cache(*renderer_, raster_, 2);
  TextStyle style;
  TextTexture a = cache.Get("a", style);
  TextTexture b = cache.Get("b", style);
  cache.Get("a", style);  // a is now the most recent
  cache.Get("c", style);  // evicts b
  EXPECT_EQ(cache.Count(), 2u);
  EXPECT_TRUE(renderer_->IsValid(a.texture));
  EXPECT_FALSE(renderer_->IsValid(b.texture));
  EXPECT_EQ(renderer_->TextureCount(), 2);
  EXPECT_EQ(cache.Get("a", style).texture, a.texture);
  // Only a, b and c were drawn; both later requests for a were hits.
  EXPECT_EQ(cache.RasterCount(), 3);
}

TEST_F(TextCacheTest, ManyChangingLabelsStayUnderTheByteBudget) {
  TextStyle style;
  // The temporary cache dies at the end of this statement and takes its texture with it, so only
  // the size in the copy is of use. The texture count of 3 further down relies on that.
  const TextTexture one = TextCache(*renderer_, raster_).Get("Score 00", style);
  const size_t perLabel = size_t(one.width) * size_t(one.height) * 4;
  ASSERT_GT(perLabel, 0u);
  // Room for three labels by bytes, far more by count: the bytes decide.
  TextCache cache(*renderer_, raster_, 256, perLabel * 3 + perLabel / 2);
  std::vector<TextTexture> made;
  for (int i = 10; i < 30; ++i) made.push_back(cache.Get("Score " + std::to_string(i), style));
  EXPECT_EQ(cache.Count(), 3u);
  EXPECT_LE(cache.CachedBytes(), perLabel * 3 + perLabel / 2);
  EXPECT_TRUE(renderer_->IsValid(made.back().texture));
  EXPECT_FALSE(renderer_->IsValid(made.front().texture));
  EXPECT_EQ(renderer_->TextureCount(), 3);
  // One label over the whole budget is still drawn, alone.
  TextCache tiny(*renderer_, raster_, 256, 1);
  EXPECT_TRUE(tiny.Get("Score 99", style).texture);
  EXPECT_TRUE(tiny.Get("Score 98", style).texture);
  // The second label pushed out the first, so going over budget lasts for one entry only.
  EXPECT_EQ(tiny.Count(), 1u);
  tiny.Clear();
  EXPECT_EQ(tiny.CachedBytes(), 0u);
}

TEST_F(TextCacheTest, DrawPlacesByAlignmentAndShowsOnScreen) {
  TextCache cache(*renderer_, raster_);
  TextStyle style;
  style.size = 16;
  style.color = Color::White();
  style.hAlign = HAlign::Right;
  style.vAlign = VAlign::Bottom;
  renderer_->BeginFrame(Color::Black());
  RectF box{0, 0, 64, 48};
  RectF r = cache.Draw("Hi", style, box);
  ASSERT_GT(r.w, 0);
  // Right and bottom alignment put the far edges of the returned rectangle on the edges of the
  // box.
  EXPECT_FLOAT_EQ(r.x + r.w, 64);
  EXPECT_FLOAT_EQ(r.y + r.h, 48);
  // The pixels are read before EndFrame, while the frame is still open. White text on black makes
  // the red channel enough to find lit pixels.
  Image shot = renderer_->ReadPixels();
  int lit = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) lit += shot.PixelColor(x, y).r > 0.5f;
  }
  EXPECT_GT(lit, 10);
  style.hAlign = HAlign::Center;
  style.vAlign = VAlign::Middle;
  RectF c = cache.Draw("Hi", style, box);
  EXPECT_NEAR(c.x + c.w / 2, 32, 0.5f);
  EXPECT_NEAR(c.y + c.h / 2, 24, 0.5f);
  // Best fit uses the box.
  style.bestFit = true;
  style.size = 60;
  style.minSize = 6;
  // At size 60 this text is far wider than 64 px, so the draw has to scale it down, with 6 as the
  // smallest size allowed.
  RectF fit = cache.Draw("Fits in here", style, box);
  EXPECT_LE(fit.w, 64);
  EXPECT_LE(fit.h, 48);
  renderer_->EndFrame();
}

}  // namespace
}  // namespace tellomi
