/*
 * Tests the packing of many small textures onto shared pages, first as plain rectangle arithmetic
 * and then through the renderer. The packer tests insert and remove rectangles and look for
 * overlap, reuse of freed room and growth in height. The renderer tests draw, read the pixels back
 * before the frame ends, and take the draw call count after it, since sharing a page shows up as
 * fewer calls. Random sizes come from fixed seeds, so a failure repeats.
 */
#include "platform/render/atlas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/window/window.h"
#include "render/render_fixture.h"

namespace tellomi {
namespace {

// ---- The packer alone.

bool Overlap(const RectI& a, const RectI& b) {
  return !Intersect(a, b).Empty();
}

TEST(AtlasPacker, RejectsWhatCannotFit) {
  AtlasPacker p(256, 256);
  // Empty and negative sizes are refused like those one pixel too large. A picture of exactly the
  // page size still fits.
  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-1, 5}, std::pair{257, 1},
                      std::pair{1, 257}}) {
    EXPECT_FALSE(p.Insert(w, h)) << w << "x" << h;
  }
  EXPECT_TRUE(p.Insert(256, 256));
  EXPECT_FALSE(p.Insert(1, 1)) << "the page is full";
}

TEST(AtlasPacker, PlacesApartAndInside) {
  AtlasPacker p(512, 512);
  std::mt19937 rng(7);
  std::vector<RectI> placed;
  for (int i = 0; i < 400; ++i) {
    auto r = p.Insert(4 + static_cast<int>(rng() % 120), 4 + static_cast<int>(rng() % 70));
    // The page fills up long before 400 tries, so a refusal is expected here and not a failure.
    if (!r) continue;
    EXPECT_GE(r->x, 0);
    EXPECT_GE(r->y, 0);
    EXPECT_LE(r->x + r->w, 512);
    EXPECT_LE(r->y + r->h, 512);
    // Comparing with every earlier rectangle stops at the first clash, as later ones would only
    // repeat it.
    for (const RectI& other : placed) ASSERT_FALSE(Overlap(*r, other)) << i;
    placed.push_back(*r);
  }
  // Skipped refusals would let a packer that places almost nothing pass; this lower bound prevents
  // that.
  EXPECT_GT(placed.size(), 40u);
  EXPECT_EQ(p.Count(), static_cast<int>(placed.size()));
}

// Labels of a timer and a counter, remade with every change over a long session.
TEST(AtlasPacker, ChurnOfLabelsKeepsReusingTheSameShelves) {
  AtlasPacker p(2048, 2048);
  std::mt19937 rng(3);
  std::vector<RectI> live;
  int highest = 0;
  for (int i = 0; i < 20000; ++i) {
    // Room is made before inserting, so at most 60 labels are live. From then on each cycle frees
    // one at random and adds another.
    if (live.size() >= 60) {
      size_t k = rng() % live.size();
      p.Remove(live[k]);
      live.erase(live.begin() + static_cast<long>(k));
    }
    // Three height classes with a jitter of 0 to 2 give 30 to 32, 50 to 52 and 70 to 72. Nearly
    // equal heights should share shelves instead of opening new ones.
    int h = 30 + static_cast<int>(rng() % 3) * 20 + static_cast<int>(rng() % 3);
    auto r = p.Insert(10 + static_cast<int>(rng() % 500), h);
    ASSERT_TRUE(r) << "cycle " << i;
    for (const RectI& other : live) ASSERT_FALSE(Overlap(*r, other)) << i;
    live.push_back(*r);
    // The peak is kept because a leak of shelves could be hidden by a lower value at the end.
    highest = std::max(highest, p.UsedHeight());
  }
  // 60 labels of at most 510 x 72 fit in well under half the page.
  EXPECT_LT(highest, 1024);
  for (const RectI& r : live) p.Remove(r);
  EXPECT_TRUE(p.Empty());
  EXPECT_EQ(p.UsedHeight(), 0);
  EXPECT_TRUE(p.Insert(2048, 2048)) << "an emptied page starts over";
}

TEST(AtlasPacker, EmptiedShelvesJoinForTallerPictures) {
  AtlasPacker p(256, 256);
  // Eight shelves of 32, full.
  std::vector<RectI> rows;
  // A height of 30 takes a shelf of 32, so eight of them use up the 256 pixels and the next insert
  // must fail.
  for (int i = 0; i < 8; ++i) {
    auto r = p.Insert(256, 30);
    ASSERT_TRUE(r);
    rows.push_back(*r);
  }
  ASSERT_FALSE(p.Insert(10, 100));
  // Free four neighbouring shelves in the middle, out of order: together they hold 128.
  for (int i : {3, 1, 4, 2}) p.Remove(rows[i]);
  // The removal order makes the last one, row 2, the bridge between row 1 and the joined rows 3
  // and 4. A height of 60 fits no single shelf of 32, so success proves the joining.
  auto tall = p.Insert(200, 60);
  ASSERT_TRUE(tall);
  EXPECT_EQ(tall->y, rows[1].y);
  // The rest of the joined height is a shelf again.
  auto rest = p.Insert(256, 60);
  // At 256 wide it cannot sit beside the 200 wide picture, so it needs a shelf of its own. The
  // first took the height of rows 1 and 2, which leaves the space starting at row 3.
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->y, rows[3].y);
}

// ---- Atlas textures through the renderer, on both back ends: our rasteriser headless, and
// SDL's software renderer behind a window, the path the game takes.

enum class Backend { Headless, Window };

// Runs each test once per back end with a 64 x 48 target, the size the pixel positions below rely
// on. The renderer is created from the window and so is released before it.
class Atlas : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    WindowOptions opt;
    opt.width = 64;
    opt.height = 48;
    opt.headless = GetParam() == Backend::Headless;
    opt.softwareRenderer = true;
    window_ = Window::Create(opt);
    // A fatal check, because the next step dereferences the window.
    ASSERT_NE(window_, nullptr);
    renderer_ = Renderer::Create(*window_);
    ASSERT_NE(renderer_, nullptr);
  }
  void TearDown() override {
    renderer_.reset();
    window_.reset();
  }

  void Draw(TextureHandle t, const RectF& r, UvRect uv = {}, Color tint = Color::White()) {
    renderer_->Submit(MakeRect(r, tint, t, uv));
  }

  std::unique_ptr<Window> window_;
  std::unique_ptr<Renderer> renderer_;
};

// Fills an image with one colour. Channels are cut to whole bytes, not rounded: 0.5 becomes 127,
// half a step below the exact value, which the comparisons' tolerance has to absorb.
Image Solid(int w, int h, Color c) {
  Image img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.At(x, y);
      p[0] = static_cast<uint8_t>(c.r * 255);
      p[1] = static_cast<uint8_t>(c.g * 255);
      p[2] = static_cast<uint8_t>(c.b * 255);
      p[3] = static_cast<uint8_t>(c.a * 255);
    }
  }
  return img;
}

// 8 x 8 texels, every one different, some translucent; repeated `repeats` times across.
Image Pattern(int repeats = 1) {
  Image img(8 * repeats, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < img.width; ++x) {
      // Wrapping the column makes each block of eight identical, so a wide image holds the same
      // picture side by side.
      int tx = x % 8;
      uint8_t* p = img.At(x, y);
      p[0] = static_cast<uint8_t>(tx * 32 + 10);
      p[1] = static_cast<uint8_t>(y * 32 + 10);
      // Blue falls from 250 to 82 at the far corner, and red and green end at 234, so no channel
      // wraps past a byte.
      p[2] = static_cast<uint8_t>(250 - tx * 12 - y * 12);
      p[3] = static_cast<uint8_t>((tx + y) % 3 == 0 ? 160 : 255);
    }
  }
  return img;
}

// One and a half steps of an 8-bit channel: a difference of one step passes, two steps fail.
constexpr float kTol = 1.5f / 255;

TEST_P(Atlas, PixelsMatchATextureOfItsOwn) {
  // 1040 wide is past what goes on a page: the same texels, standing alone.
  const int repeats = 130;
  TextureHandle packed = renderer_->CreateTexture(Pattern());
  TextureHandle alone = renderer_->CreateTexture(Pattern(repeats));
  ASSERT_TRUE(packed && alone);
  // Only the horizontal range shrinks, as the wide image is 130 copies across and one high. For u
  // = 0.75 both give texel 6: 0.75 x 8, and 0.75 / 130 x 1040.
  auto aloneUv = [&](UvRect uv) { return UvRect{uv.u0 / repeats, uv.v0, uv.u1 / repeats, uv.v1}; };
  struct Case {
    const char* name;
    RectF rect;
    UvRect uv;
    Color tint;
  };
  const Case cases[] = {
      {"one to one", {3, 5, 8, 8}, {}, Color::White()},
      {"magnified", {0, 0, 40, 24}, {}, Color::White()},
      {"flipped", {10, 4, 32, 32}, {1, 1, 0, 0}, Color::White()},
      {"part of it", {4, 4, 24, 36}, {0.25f, 0.5f, 0.75f, 1}, Color::White()},
      {"tinted", {0, 0, 64, 48}, {}, Color(1, 0.5f, 0.25f, 0.6f)},
  };
  // Both textures are drawn with the same rectangle and tint in separate frames. Any difference
  // then comes from where the texels are stored, such as a neighbour bleeding in at an edge.
  for (const Case& c : cases) {
    renderer_->BeginFrame(Color::Black());
    Draw(packed, c.rect, c.uv, c.tint);
    Image got = renderer_->ReadPixels();
    renderer_->EndFrame();
    renderer_->BeginFrame(Color::Black());
    Draw(alone, c.rect, aloneUv(c.uv), c.tint);
    Image want = renderer_->ReadPixels();
    renderer_->EndFrame();
    ASSERT_FALSE(got.Empty());
    int off = 0;
    for (int y = 0; y < got.height; ++y) {
      for (int x = 0; x < got.width; ++x) {
        Color g = got.PixelColor(x, y), w = want.PixelColor(x, y);
        bool same = std::abs(g.r - w.r) <= kTol && std::abs(g.g - w.g) <= kTol &&
                    std::abs(g.b - w.b) <= kTol && std::abs(g.a - w.a) <= kTol;
        // The counter goes up for every wrong pixel, but only the first three are named, so a
        // total mismatch does not flood the log.
        if (!same && off++ < 3) {
          ADD_FAILURE() << c.name << " at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(off, 0) << c.name;
  }
}

TEST_P(Atlas, UpdatingOneLeavesItsNeighboursAlone) {
  // Same size, made in a row: they sit side by side on one page.
  TextureHandle left = renderer_->CreateTexture(Solid(6, 6, Color::Red()));
  TextureHandle mid = renderer_->CreateTexture(Solid(6, 6, Color::Green()));
  TextureHandle right = renderer_->CreateTexture(Solid(6, 6, Color(0, 0, 1, 1)));
  ASSERT_TRUE(left && mid && right);
  // The new image has the same size as the old, so it can replace the texels in place.
  ASSERT_TRUE(renderer_->UpdateTexture(mid, Solid(6, 6, Color(1, 1, 0, 1))));
  renderer_->BeginFrame(Color::Black());
  // Magnified, so their edges are sampled over and over.
  Draw(left, {0, 0, 20, 48});
  Draw(mid, {22, 0, 20, 48});
  Draw(right, {44, 0, 20, 48});
  Image shot = renderer_->ReadPixels();
  renderer_->EndFrame();
  // One call for three textures shows they really share a page; on separate pages the neighbour
  // check would prove nothing.
  EXPECT_EQ(renderer_->LastFrameStats().drawCalls, 1);
  // Squares are 20 wide with gaps of 2, so 0 and 19, 22 and 41, 44 and 63 are their outermost
  // columns, where a neighbour's colour would show first.
  for (int y : {0, 24, 47}) {
    for (int x : {0, 10, 19}) EXPECT_THAT(shot.PixelColor(x, y), ColorNear(Color::Red(), kTol));
    for (int x : {22, 32, 41}) {
      EXPECT_THAT(shot.PixelColor(x, y), ColorNear(Color(1, 1, 0, 1), kTol));
    }
    for (int x : {44, 54, 63}) {
      EXPECT_THAT(shot.PixelColor(x, y), ColorNear(Color(0, 0, 1, 1), kTol));
    }
  }
}

TEST_P(Atlas, DifferentSmallTexturesGoOutInOneCall) {
  std::vector<TextureHandle> textures;
  for (int i = 0; i < 6; ++i) {
    textures.push_back(
        renderer_->CreateTexture(Solid(3 + i, 5, Color(i / 6.0f, 1 - i / 6.0f, 0.5f, 1))));
  }
  renderer_->BeginFrame(Color::Black());
  for (int i = 0; i < 6; ++i) Draw(textures[i], {float(i * 10), 0, 9, 9});
  Image shot = renderer_->ReadPixels();
  renderer_->EndFrame();
  EXPECT_EQ(renderer_->LastFrameStats().drawCalls, 1);
  // Six items in one call: the batching joined them and dropped none.
  EXPECT_EQ(renderer_->LastFrameStats().items, 6);
  for (int i = 0; i < 6; ++i) {
    // Samples near the middle of each 9 pixel square. Sixths seldom fall on whole bytes, for
    // example 1/6 of 255 is 42.5 and is stored as 42, and the doubled tolerance leaves room for
    // that.
    EXPECT_THAT(shot.PixelColor(i * 10 + 4, 4),
                ColorNear(Color(i / 6.0f, 1 - i / 6.0f, 0.5f, 1), 2 * kTol))
        << i;
  }
}

TEST_P(Atlas, DestroyedTextureStillDrawsThisFrameAndItsPlaceWaits) {
  TextureHandle gone = renderer_->CreateTexture(Solid(8, 8, Color::Red()));
  renderer_->BeginFrame(Color::Black());
  Draw(gone, {0, 0, 16, 16});
  // Destroyed after being submitted but before the pixels are read, so the draw already queued
  // still needs its texels.
  renderer_->DestroyTexture(gone);
  // Same size, made right away: it must not land on the pixels still to be drawn.
  TextureHandle next = renderer_->CreateTexture(Solid(8, 8, Color::Green()));
  Draw(next, {20, 0, 16, 16});
  Image shot = renderer_->ReadPixels();
  renderer_->EndFrame();
  // If the new texture had taken over the place at once, this pixel would be green.
  EXPECT_THAT(shot.PixelColor(8, 8), ColorNear(Color::Red(), kTol));
  EXPECT_THAT(shot.PixelColor(28, 8), ColorNear(Color::Green(), kTol));
  EXPECT_FALSE(renderer_->IsValid(gone));
  // Only the second texture counts; the destroyed one is gone from the books even though its place
  // was held back.
  EXPECT_EQ(renderer_->TextureCount(), 1);
}

// A counter and a timer whose labels change all the time, for a long session.
TEST_P(Atlas, LabelsMadeAndDroppedAllSessionStayOnOnePage) {
  const int side = renderer_->AtlasPageSide();
  // The sizes below are scaled by the page side, so zero would make the test meaningless.
  ASSERT_GT(side, 0);
  std::mt19937 rng(11);
  std::vector<TextureHandle> live;
  for (int frame = 0; frame < 1500; ++frame) {
    renderer_->BeginFrame(Color::Black());
    for (int k = 0; k < 3; ++k) {
      // Three labels are made per frame and the live set is capped at 40, so from the 14th frame
      // on each new label replaces a random old one. Over 1500 frames that makes 4500 textures.
      if (live.size() >= 40) {
        size_t i = rng() % live.size();
        renderer_->DestroyTexture(live[i]);
        live.erase(live.begin() + static_cast<long>(i));
      }
      // Sized for a page of 2048, scaled to the page in use.
      int w = std::max(1, (12 + static_cast<int>(rng() % 400)) * side / 2048);
      // On a page of 1024 a height of 60 becomes 30. The lower limit of 1 keeps a small page from
      // producing an empty image.
      int h = std::max(1, (30 + static_cast<int>(rng() % 40)) * side / 2048);
      live.push_back(renderer_->CreateTexture(Solid(w, h, Color::White())));
      ASSERT_TRUE(live.back());
    }
    // Every seventh label, at most six, is drawn, so some destroyed later have been in use in
    // earlier frames and some have not.
    for (size_t i = 0; i < live.size(); i += 7) Draw(live[i], {0, 0, 8, 8});
    renderer_->EndFrame();
    // Checked in each frame, since a second page that came and went would not be seen at the end.
    ASSERT_EQ(renderer_->AtlasPageCount(), 1) << "frame " << frame;
  }
  EXPECT_EQ(renderer_->TextureCount(), static_cast<int>(live.size()));
  for (TextureHandle t : live) renderer_->DestroyTexture(t);
  EXPECT_EQ(renderer_->TextureCount(), 0);
  EXPECT_EQ(renderer_->AtlasPageCount(), 1) << "one empty page is kept for what comes next";
}

INSTANTIATE_TEST_SUITE_P(Backends, Atlas, ::testing::Values(Backend::Headless, Backend::Window),
                         [](const auto& p) {
                           // Names the variants by back end, so a failing test says which one
                           // broke instead of giving an index.
                           return std::string(p.param == Backend::Headless ? "Headless" : "Window");
                         });

// Past the last page, small textures stand alone; emptied pages go back.
TEST_F(HeadlessRender, FullAtlasFallsBackToTexturesOfTheirOwn) {
  const int side = renderer_->AtlasPageSide();
  ASSERT_GT(side, 0);
  std::vector<TextureHandle> all;
  auto make = [&](int n) {
    for (int i = 0; i < n; ++i) {
      // The index goes into the red channel, so a texture can be recognised by its pixels later.
      int k = static_cast<int>(all.size());
      // Half a page wide, an eighth tall: four to a page.
      all.push_back(renderer_->CreateTexture(
          Solid(side / 2, side / 8, Color(k / 40.0f, 0, 1, 1))));
      ASSERT_TRUE(all.back()) << k;
    }
  };
  make(30);
  int pages = renderer_->AtlasPageCount();
  EXPECT_GT(pages, 1);
  make(10);
  // Ten more textures were created without a new page, and the check inside the loop shows that
  // none of them failed.
  EXPECT_EQ(renderer_->AtlasPageCount(), pages) << "pages are capped";
  EXPECT_EQ(renderer_->TextureCount(), 40);
  renderer_->BeginFrame(Color::Black());
  // The first texture went in while pages had room and the last after the cap was reached, so one
  // frame draws both kinds.
  renderer_->Submit(MakeRect({0, 0, 32, 48}, Color::White(), all.front()));
  renderer_->Submit(MakeRect({32, 0, 32, 48}, Color::White(), all.back()));
  Image shot = renderer_->ReadPixels();
  renderer_->EndFrame();
  EXPECT_THAT(shot.PixelColor(10, 10), ColorNear(Color(0, 0, 1, 1), kTol));
  // The last index is 39, giving a red of 39/40, while the first has none. Mixing up the two would
  // show at once.
  EXPECT_THAT(shot.PixelColor(50, 10), ColorNear(Color(39 / 40.0f, 0, 1, 1), kTol));
  for (TextureHandle t : all) renderer_->DestroyTexture(t);
  // All textures are gone, yet one page remains, as in the session test above.
  EXPECT_EQ(renderer_->AtlasPageCount(), 1);
}

}  // namespace
}  // namespace tellomi
