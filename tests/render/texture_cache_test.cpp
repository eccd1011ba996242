/*
 * Tests how picture files become textures: reading an SVG's size, rasterizing it, rounding sizes
 * up to buckets, and caching the results. A request for an SVG picks a bucket from the wanted size
 * and the picture's aspect, so nearby sizes share one texture, while a PNG has a single texture at
 * its own size. Files that can't be loaded give a placeholder instead of an error. The cache tests
 * compare texture handles, load counts and the renderer's texture count to tell hits, reloads and
 * releases apart.
 */
#include "platform/render/texture_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/assets.h"
#include "platform/render/svg.h"
#include "render/render_fixture.h"

namespace tellomi {
namespace {

class TextureCacheTest : public HeadlessRender {
 protected:
  void SetUp() override {
    // The base has to run first, because the cache is built on its renderer.
    HeadlessRender::SetUp();
    cache_ = std::make_unique<TextureCache>(*renderer_, RenderDataDir());
  }
  void TearDown() override {
    // The cache refers to the renderer, so it must go before the base tears down.
    cache_.reset();
    HeadlessRender::TearDown();
  }
  std::unique_ptr<TextureCache> cache_;
};

TEST(Svg, IntrinsicSizePrefersTheViewBox) {
  SvgInfo badge = ReadSvgInfo(RenderDataDir() + "/badge.svg");
  ASSERT_TRUE(badge.ok);
  EXPECT_FLOAT_EQ(badge.width, 200);  // width="400" in the file: the viewBox wins
  EXPECT_FLOAT_EQ(badge.height, 100);
  SvgInfo plain = ReadSvgInfo(RenderDataDir() + "/no_viewbox.svg");
  ASSERT_TRUE(plain.ok);
  EXPECT_FLOAT_EQ(plain.width, 30);
  EXPECT_FLOAT_EQ(plain.height, 90);
  EXPECT_FALSE(ReadSvgInfo(RenderDataDir() + "/broken.svg").ok);
  EXPECT_FALSE(ReadSvgInfo(RenderDataDir() + "/nope.svg").ok);
}

TEST(Svg, RasterIsStraightAlpha) {
  // The raster is 64 by 32, the picture's own 2:1 shape. The two samples sit on the middle row,
  // one in the green left part and one in the red right part.
  Image img;
  std::string error;
  ASSERT_TRUE(RasterizeSvg(RenderDataDir() + "/badge.svg", 64, 32, img, &error)) << error;
  ASSERT_EQ(img.width, 64);
  ASSERT_EQ(img.height, 32);
  const uint8_t* green = img.At(10, 16);
  EXPECT_EQ(green[0], 0x2D);
  EXPECT_EQ(green[1], 0xC6);
  EXPECT_EQ(green[2], 0x53);
  EXPECT_EQ(green[3], 255);
  // Half-transparent red must stay full red with half alpha, not darkened to 128.
  const uint8_t* red = img.At(50, 16);
  EXPECT_EQ(red[0], 255);
  EXPECT_EQ(red[1], 0);
  // Half of 255 is 127.5, so rounding either way is accepted.
  EXPECT_NEAR(red[3], 128, 1);
}

TEST(Svg, BrokenFileReportsAnError) {
  Image img;
  std::string error;
  EXPECT_FALSE(RasterizeSvg(RenderDataDir() + "/broken.svg", 16, 16, img, &error));
  EXPECT_FALSE(error.empty());
  // A zero width is refused even though the file itself is good.
  EXPECT_FALSE(RasterizeSvg(RenderDataDir() + "/badge.svg", 0, 16, img, &error));
}

TEST(Svg, SizeBucketsStepBy64) {
  struct Case {
    float pixels;
    int bucket;
  };
  // Sizes round up to the next multiple of 64 and stay between 64 and 4096. An exact multiple
  // keeps its bucket, while 64.5 already needs 128. Zero, negative and NaN sizes fall to the
  // smallest bucket.
  for (const Case& c : {Case{0, 64}, Case{-5, 64}, Case{1, 64}, Case{64, 64}, Case{64.5f, 128},
                        Case{100, 128}, Case{128, 128}, Case{129, 192}, Case{1000, 1024},
                        Case{99999, 4096}, Case{std::nanf(""), 64}}) {
    EXPECT_EQ(SvgSizeBucket(c.pixels), c.bucket) << c.pixels;
  }
}

TEST_F(TextureCacheTest, SvgRasterisedPerBucketAndCached) {
  EXPECT_FLOAT_EQ(cache_->Aspect("badge.svg"), 2);
  SpriteTexture small = cache_->Get("badge.svg", {100, 50});
  EXPECT_FALSE(small.placeholder);
  // 100 px rounds up to 128, and the height follows from the 2:1 aspect instead of being rounded
  // by itself.
  EXPECT_EQ(small.width, 128);
  EXPECT_EQ(small.height, 64);
  EXPECT_EQ(renderer_->TextureSize(small.texture), (PixelSize{128, 64}));
  // A little resizing stays in the bucket: no new raster.
  for (float w : {101.0f, 110.0f, 127.0f}) {
    EXPECT_EQ(cache_->Get("badge.svg", {w, w / 2}).texture, small.texture);
  }
  EXPECT_EQ(cache_->LoadCount(), 1);
  // The larger need of the two sides decides: 40 px tall on a 2:1 picture needs 80 wide.
  EXPECT_EQ(cache_->Get("badge.svg", {10, 40}).width, 128);
  SpriteTexture big = cache_->Get("badge.svg", {300, 150});
  // 300 px needs five steps of 64. The 10 by 40 request above reused the 128 raster, so this is
  // only the second load.
  EXPECT_EQ(big.width, 320);
  EXPECT_NE(big.texture, small.texture);
  EXPECT_EQ(cache_->LoadCount(), 2);
}

TEST_F(TextureCacheTest, MissingAndBrokenFilesGiveThePlaceholderAndLogOnce) {
  // Capture starts before the first request, since each failure is logged only the first time.
  LogCapture log;
  SpriteTexture missing = cache_->Get("sprites/none_here.svg", {64, 64});
  EXPECT_TRUE(missing.placeholder);
  EXPECT_TRUE(renderer_->IsValid(missing.texture));
  // The failure is remembered for the path, whatever the size, so asking again neither retries nor
  // logs.
  EXPECT_EQ(cache_->Get("sprites/none_here.svg", {200, 200}).texture, missing.texture);
  SpriteTexture broken = cache_->Get("broken.svg", {64, 64});
  EXPECT_TRUE(broken.placeholder);
  SpriteTexture png = cache_->Get("none_here.png");
  EXPECT_TRUE(png.placeholder);
  EXPECT_EQ(cache_->Get("none_here.png").texture, png.texture);
  EXPECT_EQ(log.CountContaining("sprites/none_here.svg"), 1);
  EXPECT_EQ(log.CountContaining("broken.svg"), 1);
  EXPECT_EQ(log.CountContaining("unreadable"), 0) << "the parser's reason should be logged";
  EXPECT_EQ(log.CountContaining("none_here.png"), 2);  // the decoder's line and ours
  // A picture without a known size reports zero, but its aspect stays at 1 so that callers can
  // still divide by it.
  EXPECT_EQ(cache_->IntrinsicSize("sprites/none_here.svg"), Vec2{});
  EXPECT_FLOAT_EQ(cache_->Aspect("sprites/none_here.svg"), 1);
  // It draws as a magenta/black checker.
  renderer_->BeginFrame(Color::White());
  renderer_->Submit(MakeRect({0, 0, 64, 64}, Color::White(), missing.texture));
  Image shot = renderer_->ReadPixels();
  bool magenta = false, black = false;
  // The samples run along one row to cross from one square of the checker into the next.
  for (int x = 4; x < 40; ++x) {
    Color c = shot.PixelColor(x, 10);
    magenta |= c.r > 0.9f && c.g < 0.1f && c.b > 0.9f;
    black |= c.r < 0.1f && c.g < 0.1f && c.b < 0.1f;
  }
  EXPECT_TRUE(magenta && black);
}

TEST_F(TextureCacheTest, PngLoadsAtItsOwnSize) {
  auto dir = std::filesystem::temp_directory_path() / "tellomi_texture_cache_test";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "dot.png").string();
  Image img(3, 5);
  // Sets red and alpha on all 15 pixels, four bytes apart.
  for (int i = 0; i < 15; ++i) img.rgba[i * 4] = 200, img.rgba[i * 4 + 3] = 255;
  ASSERT_TRUE(SavePng(img, path));
  SpriteTexture t = cache_->Get(path);  // absolute paths skip the root
  EXPECT_FALSE(t.placeholder);
  EXPECT_EQ(t.width, 3);
  EXPECT_EQ(t.height, 5);
  // The wanted size makes no difference to a PNG: the same texture is stretched when drawn, so
  // there is still one load.
  EXPECT_EQ(cache_->Get(path, {300, 500}).texture, t.texture);
  EXPECT_EQ(cache_->IntrinsicSize(path), (Vec2{3, 5}));
  EXPECT_EQ(cache_->LoadCount(), 1);
  std::filesystem::remove_all(dir);
}

TEST_F(TextureCacheTest, ClearReleasesTextures) {
  cache_->Get("badge.svg", {64, 32});
  cache_->Get("missing.svg", {64, 32});
  // One texture is the badge and the other is the placeholder for the missing file; Clear has to
  // release both.
  EXPECT_EQ(renderer_->TextureCount(), 2);
  cache_->Clear();
  EXPECT_EQ(renderer_->TextureCount(), 0);
  EXPECT_EQ(cache_->CachedCount(), 0);
  EXPECT_FALSE(cache_->Get("badge.svg", {64, 32}).placeholder);
}

TEST_F(TextureCacheTest, PicturesPastTheByteBudgetDropTheLeastRecentlyUsed) {
  // badge.svg at 64, 128, 192 and 256 wide: 8, 32, 72 and 128 KiB. Room for all but the
  // smallest.
  constexpr size_t kBudget = 240000;
  TextureCache cache(*renderer_, RenderDataDir(), kBudget);
  const SpriteTexture a = cache.Get("badge.svg", {128, 64});
  // The height decides here: 64 px at 2:1 needs 128 wide.
  const SpriteTexture b = cache.Get("badge.svg", {100, 64});  // 128-wide bucket: a again
  EXPECT_EQ(a.texture, b.texture);
  const SpriteTexture c = cache.Get("badge.svg", {64, 32});
  const SpriteTexture d = cache.Get("badge.svg", {192, 96});
  EXPECT_EQ(cache.CachedCount(), 3);
  // Touch a; the next new size pushes out c, the least recently used.
  cache.Get("badge.svg", {128, 64});
  const int loads = cache.LoadCount();
  cache.Get("badge.svg", {256, 128});
  EXPECT_LE(cache.CachedBytes(), kBudget);
  EXPECT_EQ(cache.CachedCount(), 3);
  EXPECT_TRUE(renderer_->IsValid(a.texture));
  EXPECT_FALSE(renderer_->IsValid(c.texture));
  EXPECT_EQ(cache.Get("badge.svg", {128, 64}).texture, a.texture);
  // Only the 256-wide raster was loaded since the count was taken. The request for a was a hit,
  // which shows that touching it had saved it.
  EXPECT_EQ(cache.LoadCount(), loads + 1);
  EXPECT_TRUE(renderer_->IsValid(d.texture));
  // A picture bigger than the whole budget is still drawn.
  TextureCache tiny(*renderer_, RenderDataDir(), 16);
  EXPECT_FALSE(tiny.Get("badge.svg", {128, 64}).placeholder);
  EXPECT_FALSE(tiny.Get("badge.svg", {256, 128}).placeholder);
  // The newer picture replaced the older one, so just one entry may exceed the budget.
  EXPECT_EQ(tiny.CachedCount(), 1);
}

TEST(TextureCacheRoot, RelativePathsJoinTheRoot) {
  WindowOptions opt;
  opt.headless = true;
  // The window and renderer are declared before the caches, so they are destroyed after them.
  auto window = Window::Create(opt);
  auto renderer = Renderer::Create(*window);
  // The root need not exist, because only the joining of paths is checked and no file is opened.
  TextureCache cache(*renderer, "/some/root");
  EXPECT_EQ(cache.FullPath("sprites/a.svg"), "/some/root/sprites/a.svg");
  EXPECT_EQ(cache.FullPath("/abs/b.svg"), "/abs/b.svg");
  TextureCache byDefault(*renderer);
  EXPECT_EQ(byDefault.Root(), AssetsRoot());
}

}  // namespace
}  // namespace tellomi
