/*
 * Tests the software rasteriser from three sides. The first part draws each case through two
 * renderers, the project's own and SDL's software one, and compares the pictures within a
 * tolerance. The second calls the rasteriser directly and demands exact equality between two
 * routes to the same picture: merged quads against separate triangles, and banded drawing against
 * clearing and drawing job by job. The last part checks atlas pages, where several small images
 * share a texture and each must be sampled as if it were alone.
 */
#include "platform/render/soft_raster.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/window/window.h"

namespace tellomi {
namespace {

// Side of both windows and of the render target in the comparison with SDL, in pixels.
constexpr int kSize = 64;

// 8 x 8 texels, each its own colour; alpha varies when translucent.
Image TestTexture(bool translucent) {
  Image img(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = img.At(x, y);
      // Red follows the column and green the row, so a wrong pixel tells which texel was sampled.
      // Translucent alpha runs from 30 at the first texel to 30 + 14 * 15 = 240 at the last, which
      // stays within a byte.
      p[0] = static_cast<uint8_t>(x * 32 + 16);
      p[1] = static_cast<uint8_t>(y * 32 + 16);
      p[2] = static_cast<uint8_t>(200 - x * 10 - y * 10);
      p[3] = translucent ? static_cast<uint8_t>(30 + (x + y) * 15) : 255;
    }
  }
  return img;
}

// Corners go around the outline, not row by row; with b and d in the wrong places the quad would
// fold over itself.
void Quad(DrawItem& item, Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color color, UvRect uv = {}) {
  AppendQuad(item, {a, b, c, d}, color, uv);
}

void Rect(DrawItem& item, float x, float y, float w, float h, Color color, UvRect uv = {}) {
  AppendQuad(item, RectCorners({x, y, w, h}), color, uv);
}

void Triangle(DrawItem& item, Vec2 a, Vec2 b, Vec2 c, Color ca, Color cb, Color cc) {
  // Taken before the vertices are added, so the new indices stay right when the item already holds
  // other shapes.
  int base = static_cast<int>(item.vertices.size());
  item.vertices.push_back({a, ca, {0, 0}});
  item.vertices.push_back({b, cb, {1, 0}});
  item.vertices.push_back({c, cc, {0, 1}});
  for (int i = 0; i < 3; ++i) item.indices.push_back(base + i);
}

// A disc as a fan around its centre, the way capsules are drawn.
void Fan(DrawItem& item, Vec2 centre, float radius, int segments, Color color) {
  int base = static_cast<int>(item.vertices.size());
  item.vertices.push_back({centre, color, {}});
  for (int i = 0; i < segments; ++i) {
    float t = 2 * kPi * i / segments;
    Vec2 p{std::round(centre.x + radius * std::cos(t)),
           std::round(centre.y + radius * std::sin(t))};
    item.vertices.push_back({p, color, {}});
  }
  // The centre is at base and the rim starts at base + 1. The remainder closes the disc: with 14
  // segments the last triangle joins rim point 13 to rim point 0.
  for (int i = 0; i < segments; ++i) {
    item.indices.push_back(base);
    item.indices.push_back(base + 1 + i);
    item.indices.push_back(base + 1 + (i + 1) % segments);
  }
}

// Flat: one translucent colour everywhere, for slanted or clipped texturing, where SDL's own
// texel choice is off by up to a texel (it spreads 0..1 over texels 0..w-1).
enum class Tex { None, Opaque, Translucent, Flat };

// One drawing to be made by both renderers. The build function only adds geometry; texture, blend
// mode and clip are applied by DrawThrough from the other fields.
struct SdlCase {
  const char* name;
  Tex texture;
  BlendMode blend;
  void (*build)(DrawItem&);
  // When empty, no clip is pushed at all.
  std::optional<RectI> clip;
  // Per channel. SDL truncates interpolated colours and blends them through an intermediate
  // image, a few steps below the exact value.
  int tolerance = 3;
};

// All four channels differ, so mixing up two of them changes the result.
const Color kTint{0.5f, 1.0f, 0.25f, 0.75f};

// Most cases leave out clip and tolerance and get the defaults. The gradient cases write an empty
// clip just to reach the tolerance of 5 behind it. The lambdas capture nothing, which lets them
// convert to the plain function pointer in SdlCase.
const SdlCase kSdlCases[] = {
    {"OpaqueTextureOneToOne", Tex::Opaque, BlendMode::Alpha,
     [](DrawItem& d) { Rect(d, 5, 7, 8, 8, Color::White()); }},
    {"OpaqueTextureScaled", Tex::Opaque, BlendMode::Alpha,
     [](DrawItem& d) { Rect(d, 4, 6, 32, 48, Color::White()); }},
    {"TranslucentTextureScaled", Tex::Translucent, BlendMode::Alpha,
     [](DrawItem& d) { Rect(d, 10, 2, 48, 32, Color::White()); }},
    {"FlippedAndPartOfTexture", Tex::Opaque, BlendMode::Alpha,
     [](DrawItem& d) {
       // u runs from 0.75 down to 0.25, which mirrors the picture. That is 4 of the 8 texels over
       // 40 pixels, 10 pixels each, and v covers 6 texels over 24 pixels, 4 pixels each.
       Rect(d, 8, 8, 40, 24, Color::White(), {0.75f, 0.25f, 0.25f, 1.0f});
     }},
    {"TintedTexture", Tex::Translucent, BlendMode::Alpha,
     [](DrawItem& d) { Rect(d, 0, 0, 64, 64, kTint); }},
    {"FadedTexture", Tex::Opaque, BlendMode::Alpha,
     [](DrawItem& d) { Rect(d, 0, 0, 32, 32, Color(1, 1, 1, 0.3f)); }},
    {"RotatedTexture", Tex::Flat, BlendMode::Alpha,
     [](DrawItem& d) {
       Quad(d, {32, 2}, {62, 32}, {32, 62}, {2, 32}, Color::White());
     }},
    {"SlantedTintedTexture", Tex::Flat, BlendMode::Alpha,
     [](DrawItem& d) {
       Quad(d, {12, 4}, {60, 20}, {52, 60}, {4, 44}, kTint);
     }},
    {"SolidRects", Tex::None, BlendMode::Alpha,
     [](DrawItem& d) {
       Rect(d, 2, 2, 30, 20, Color::Red());
       // Overlaps the red rectangle at x 20..32, y 10..22, so blue is blended both over red and
       // over the background.
       Rect(d, 20, 10, 30, 30, Color(0, 0, 1, 0.5f));
     }},
    {"SolidFan", Tex::None, BlendMode::Alpha,
     [](DrawItem& d) {
       // Half transparent, so a pixel on an edge shared by two triangles would stand out if it
       // were painted twice or not at all.
       Fan(d, {32, 32}, 25, 14, Color(1, 0.8f, 0.2f, 0.5f));
     }},
    {"GradientTriangle",
     Tex::None,
     BlendMode::Alpha,
     [](DrawItem& d) {
       Triangle(d, {3, 5}, {60, 12}, {20, 61}, Color(0.8f, 0.2f, 0.3f, 0.9f),
                Color(0.5f, 0.5f, 0.3f, 0.6f), Color(0.6f, 0.3f, 0.6f, 1));
     },
     {},
     5},
    {"GradientOverTexture",
     Tex::Flat,
     BlendMode::Alpha,
     [](DrawItem& d) {
       Triangle(d, {0, 0}, {64, 0}, {0, 64}, Color::White(), Color(1, 0.6f, 0.6f, 0.6f),
                Color(0.6f, 1, 1, 1));
     },
     {},
     5},
    {"AdditiveTexture", Tex::Translucent, BlendMode::Additive,
     [](DrawItem& d) { Rect(d, 4, 4, 56, 56, kTint); }},
    {"AdditiveSolid", Tex::None, BlendMode::Additive,
     [](DrawItem& d) {
       Fan(d, {30, 34}, 28, 9, Color(0.9f, 0.3f, 0.1f, 0.6f));
     }},
    {"MultiplyTexture", Tex::Translucent, BlendMode::Multiply,
     [](DrawItem& d) { Rect(d, 4, 4, 56, 56, Color::White()); }},
    {"ReplaceTexture", Tex::Translucent, BlendMode::None,
     [](DrawItem& d) { Rect(d, 8, 8, 48, 48, Color::White()); }},
    {"ReplaceSolid", Tex::None, BlendMode::None,
     [](DrawItem& d) {
       Fan(d, {32, 32}, 20, 6, Color(0.2f, 0.4f, 0.8f, 0.5f));
     }},
    {"Clipped", Tex::Flat, BlendMode::Alpha,
     [](DrawItem& d) {
       // The clip spans x 10..40 and y 13..34, so both the texture and the fan over it are cut on
       // every side.
       Rect(d, 0, 0, 64, 64, Color::White());
       Fan(d, {32, 32}, 30, 10, Color(1, 0, 0, 0.5f));
     },
     RectI{10, 13, 30, 21}},
    {"PartlyOffTarget", Tex::Flat, BlendMode::Alpha,
     [](DrawItem& d) {
       // Covers x -20..28 and y 40..88 on a 64-pixel target, so texturing has to start partway in
       // and stop early. The triangle adds corners beyond the left, top and right edges.
       Rect(d, -20, 40, 48, 48, Color::White());
       Triangle(d, {-40, -30}, {90, 10}, {30, 30}, Color::White(), Color::White(),
                Color(0, 0, 1, 1));
     }},
    {"Degenerate", Tex::None, BlendMode::Alpha,
     [](DrawItem& d) {
       // None of these shapes has an area: three corners on one line, two equal corners, and a
       // rectangle of zero width.
       Triangle(d, {3, 3}, {30, 30}, {60, 60}, Color::Red(), Color::Red(), Color::Red());
       Triangle(d, {10, 10}, {10, 10}, {40, 20}, Color::Red(), Color::Red(), Color::Red());
       Rect(d, 5, 5, 0, 30, Color::Red());
     }},
};

Image CaseTexture(Tex kind) {
  // The two patterned kinds share a builder, and only the flag for varying alpha differs.
  if (kind != Tex::Flat) return TestTexture(kind == Tex::Translucent);
  Image img(8, 8);
  for (int i = 0; i < 64; ++i) {
    img.rgba[i * 4 + 0] = 220;
    img.rgba[i * 4 + 1] = 140;
    img.rgba[i * 4 + 2] = 60;
    img.rgba[i * 4 + 3] = 170;
  }
  return img;
}

// The same drawing done by one renderer into a render target of kSize x kSize.
Image DrawThrough(Renderer& r, const SdlCase& c) {
  const Color background{0.4f, 0.5f, 0.6f, 1};
  TextureHandle tex;
  // Without a texture the handle stays empty and the item is drawn in its vertex colours. Nearest
  // filtering keeps each pixel down to a single texel, so the two renderers can be compared.
  if (c.texture != Tex::None) tex = r.CreateTexture(CaseTexture(c.texture), TextureFilter::Nearest);
  TextureHandle target = r.CreateRenderTarget(kSize, kSize);
  r.BeginFrame(background);
  // Clears the target to an opaque colour, so translucent cases have something to blend with.
  r.SetTarget(target, background);
  if (c.clip) r.PushClip(*c.clip);
  DrawItem item;
  item.texture = tex;
  item.blend = c.blend;
  c.build(item);
  r.Submit(item);
  if (c.clip) r.PopClip();
  // Must come before EndFrame and while the target is still set: it flushes the item and reads the
  // target, not the window.
  Image out = r.ReadPixels();
  r.EndFrame();
  r.DestroyTexture(target);
  if (tex) r.DestroyTexture(tex);
  return out;
}

class SoftVsSdl : public ::testing::TestWithParam<SdlCase> {
 protected:
  // Both renderers are created once and shared by all cases of the suite. They are static raw
  // pointers, released from their owners here and deleted in TearDownTestSuite.
  static void SetUpTestSuite() {
    WindowOptions headless;
    headless.headless = true;
    headless.width = kSize;
    headless.height = kSize;
    oursWindow_ = Window::Create(headless).release();
    ours_ = Renderer::Create(*oursWindow_).release();
    WindowOptions windowed;
    windowed.width = kSize;
    windowed.height = kSize;
    // Asks for SDL's software renderer, which does not depend on the graphics hardware of the
    // machine.
    windowed.softwareRenderer = true;
    sdlWindow_ = Window::Create(windowed).release();
    // If the window could not be opened the renderer stays null, and each test then fails on its
    // own check instead of crashing here.
    sdl_ = sdlWindow_ ? Renderer::Create(*sdlWindow_).release() : nullptr;
  }
  static void TearDownTestSuite() {
    // Each renderer goes before the window it was created from. Deleting a null pointer does
    // nothing, so a half-finished setup is handled too.
    delete sdl_;
    delete sdlWindow_;
    delete ours_;
    delete oursWindow_;
  }
  static Window* oursWindow_;
  static Window* sdlWindow_;
  static Renderer* ours_;
  static Renderer* sdl_;
};
Window* SoftVsSdl::oursWindow_ = nullptr;
Window* SoftVsSdl::sdlWindow_ = nullptr;
Renderer* SoftVsSdl::ours_ = nullptr;
Renderer* SoftVsSdl::sdl_ = nullptr;

TEST_P(SoftVsSdl, MatchesSdlSoftwareRenderer) {
  ASSERT_NE(ours_, nullptr);
  ASSERT_NE(sdl_, nullptr);
  // Makes sure the reference picture really comes from a software renderer.
  ASSERT_EQ(sdl_->BackendName(), "software");
  const SdlCase& c = GetParam();
  Image want = DrawThrough(*sdl_, c);
  Image got = DrawThrough(*ours_, c);
  ASSERT_EQ(want.width, kSize);
  ASSERT_EQ(got.width, kSize);
  // Colour differences weigh by alpha: nearly transparent colour is noise once composited.
  // (SDL's triangle blits also leave 253 for 255 alpha.)
  auto difference = [](const uint8_t* a, const uint8_t* b, int k) {
    // A difference of 20 where the larger alpha is 30 counts as 20 * 30 / 255 = 2 and passes; on
    // an opaque pixel it counts in full. Alpha itself, channel 3, is not weighted.
    int d = std::abs(a[k] - b[k]);
    return k == 3 ? d : d * std::max(a[3], b[3]) / 255;
  };
  int off = 0;
  std::string first;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const uint8_t* w = want.At(x, y);
      const uint8_t* g = got.At(x, y);
      int worst = 0;
      for (int k = 0; k < 4; ++k) {
        worst = std::max(worst, difference(w, g, k));
      }
      if (worst <= c.tolerance) continue;
      // Every bad pixel is counted, but only the first eight are spelled out, to keep the message
      // readable.
      if (off++ < 8) {
        first += " (" + std::to_string(x) + "," + std::to_string(y) + ") sdl " +
                 std::to_string(w[0]) + "/" + std::to_string(w[1]) + "/" + std::to_string(w[2]) +
                 "/" + std::to_string(w[3]) + " ours " + std::to_string(g[0]) + "/" +
                 std::to_string(g[1]) + "/" + std::to_string(g[2]) + "/" + std::to_string(g[3]);
      }
    }
  }
  EXPECT_EQ(off, 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Cases, SoftVsSdl, ::testing::ValuesIn(kSdlCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Direct use of the rasteriser, without a renderer.
struct Canvas {
  int width, height;
  std::vector<uint32_t> pixels;
  Canvas(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  // The row pitch is in bytes, four per pixel. The target only points into the vector, so the
  // canvas has to outlive it.
  RasterTarget Target() { return {pixels.data(), width, height, width * 4}; }
};

SoftTexture Checker(int size) {
  Image img = TestTexture(true);
  // Filled by nearest scaling of the 8 x 8 test texture: at size 16 the index x * 8 / 16 repeats
  // every texel twice in each direction.
  std::vector<uint8_t> rgba(size_t(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      std::copy_n(img.At(x * 8 / size, y * 8 / size), 4, &rgba[(size_t(y) * size + x) * 4]);
  SoftTexture t(size, size);
  t.Upload(rgba.data(), size * 4);
  return t;
}

// A turned, textured square as four corners and the triangles (0 1 2) (0 2 3).
void TurnedSquare(std::vector<RasterVertex>& v, std::vector<int>& idx, float cx, float cy,
                  float half, float angle) {
  const int base = static_cast<int>(v.size());
  // Both values already include the half side. At angle 0, c is half and s is 0, which gives the
  // corners (-half, -half), (half, -half), (half, half) and (-half, half) around the centre.
  const float c = std::cos(angle) * half, s = std::sin(angle) * half;
  const float corners[4][2] = {{-c + s, -s - c}, {c + s, s - c}, {c - s, s + c}, {-c - s, -s + c}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    RasterVertex r;
    r.x = cx + corners[k][0];
    r.y = cy + corners[k][1];
    r.u = uv[k][0];
    r.v = uv[k][1];
    // Slightly translucent, so a pixel drawn twice along the diagonal would differ from one drawn
    // once.
    r.a = 230;
    v.push_back(r);
  }
  // Both triangles use corners 0 and 2 by the same index, and that shared edge marks them as one
  // quad.
  for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(base + k);
}

TEST(SoftRaster, SharedEdgeQuadsDrawAsTheirTwoTriangles) {
  SoftTexture tex = Checker(16);
  RasterState state;
  state.texture = &tex;
  std::vector<RasterVertex> v;
  std::vector<int> shared;
  // Three columns by two rows with a different turn for each square. Neighbours are close enough
  // to overlap, and the right column sticks out past the 80-pixel canvas.
  for (int i = 0; i < 6; ++i)
    TurnedSquare(v, shared, 20.0f + 25 * (i % 3), 20.0f + 30 * (i / 3), 14, 0.4f * i + 0.1f);
  // The same triangles with corners of their own, which are never merged.
  std::vector<RasterVertex> apart;
  std::vector<int> apartIdx;
  // Gives every index a vertex of its own, 36 in all. Positions and colours are unchanged, but no
  // two triangles share an index any more.
  for (int i : shared) {
    apartIdx.push_back(static_cast<int>(apart.size()));
    apart.push_back(v[size_t(i)]);
  }
  Canvas merged(80, 80, 0xFF336699u), split(80, 80, 0xFF336699u);
  RasterTriangles(merged.Target(), state, v, shared);
  RasterTriangles(split.Target(), state, apart, apartIdx);
  int off = 0;
  // Merging is only a faster route, so not one pixel may differ.
  for (size_t i = 0; i < merged.pixels.size(); ++i) off += merged.pixels[i] != split.pixels[i];
  EXPECT_EQ(off, 0);
}

// A background under the banded jobs: where it covers whole rows opaquely the clear is skipped
// there, which must never show a stale pixel.
struct BandedCase {
  // The background is a rectangle from (x0, y0) to (x1, y1), or none. Whether it is opaque and
  // spans the full width decides if the clear may be skipped on its rows.
  const char* name;
  bool background;
  bool opaque;
  float x0, y0, x1, y1;
};

// The target is 64 x 900. The whole-target case reaches past all four sides, and one case has
// fractional top and bottom edges. The one starting at x = 1 leaves column 0 uncovered, so its
// rows still need the clear.
const BandedCase kBandedCases[] = {
    {"NoBackground", false, false, 0, 0, 0, 0},
    {"OpaqueFullWidthRows", true, true, 0, 100.4f, 64, 700.6f},
    {"OpaqueWholeTarget", true, true, -3, -5, 70, 905},
    {"OpaqueNotFullWidth", true, true, 1, 100, 64, 700},
    {"TranslucentFullWidth", true, false, 0, 100, 64, 700},
};

class BandedTest : public ::testing::TestWithParam<BandedCase> {};

TEST_P(BandedTest, EqualsClearingThenDrawingEachJobInTurn) {
  const BandedCase& c = GetParam();
  // Tall enough for several bands; the jobs cross band edges.
  constexpr int kW = 64, kH = 900;
  SoftTexture tex = Checker(16);
  SoftTexture solid(4, 4);
  {
    std::vector<uint8_t> rgba(4 * 4 * 4, 200);
    for (size_t k = 3; k < rgba.size(); k += 4) rgba[k] = 255;
    // A single texel with alpha 100 is enough to make the texture translucent, and then its rows
    // may no longer skip the clear.
    if (!c.opaque) rgba[3] = 100;
    solid.Upload(rgba.data(), 16);
  }
  std::vector<RasterVertex> v;
  std::vector<int> idx;
  std::vector<RasterJob> jobs;
  // Turns all indices added since the previous job into a new one, so it has to be called right
  // after its geometry is appended.
  auto job = [&](const SoftTexture* t, BlendMode blend, std::optional<RectI> clip) {
    RasterJob j;
    j.state.texture = t;
    j.state.blend = blend;
    if (clip) {
      j.state.clipped = true;
      j.state.clip = *clip;
    }
    // Jobs follow each other in the index list without gaps.
    j.firstIndex = jobs.empty() ? 0 : jobs.back().firstIndex + jobs.back().indexCount;
    j.indexCount = idx.size() - j.firstIndex;
    // Starts from an inverted range, so the first vertex sets both ends. The range is taken from
    // the vertices alone and ignores the clip.
    j.minY = 1e9f;
    j.maxY = -1e9f;
    for (size_t k = j.firstIndex; k < idx.size(); ++k) {
      j.minY = std::min(j.minY, v[size_t(idx[k])].y);
      j.maxY = std::max(j.maxY, v[size_t(idx[k])].y);
    }
    jobs.push_back(j);
  };
  if (c.background) {
    const int base = static_cast<int>(v.size());
    const float corners[4][2] = {{c.x0, c.y0}, {c.x1, c.y0}, {c.x1, c.y1}, {c.x0, c.y1}};
    for (int k = 0; k < 4; ++k) {
      RasterVertex r;
      r.x = corners[k][0];
      r.y = corners[k][1];
      // The corners run clockwise from the top left, so 1 and 2 are the right side and 2 and 3 the
      // bottom.
      r.u = k == 1 || k == 2 ? 1.0f : 0.0f;
      r.v = k >= 2 ? 1.0f : 0.0f;
      v.push_back(r);
    }
    for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(base + k);
    job(&solid, BlendMode::Alpha, std::nullopt);
  }
  // Centres run from y = 40 to 810 in steps of 70 while each square is at least 80 high, so
  // neighbours overlap and the drawing order within the job shows.
  for (int i = 0; i < 12; ++i) TurnedSquare(v, idx, 32, 40.0f + 70 * i, 40, 0.3f * i);
  job(&tex, BlendMode::Alpha, std::nullopt);
  // Much larger than the target is wide, so the clip alone bounds it: x 5..55 and y 200..700.
  TurnedSquare(v, idx, 30, 450, 300, 0.2f);
  job(nullptr, BlendMode::Additive, RectI{5, 200, 50, 500});
  // With this turn it reaches about 81 pixels up and down from y = 700, far from the ten rows its
  // clip leaves open.
  TurnedSquare(v, idx, 40, 700, 60, 1.1f);
  job(&tex, BlendMode::Alpha, RectI{0, 0, 64, 10});  // clipped away entirely
  const uint32_t clear = 0xFF204060u;

  // Both start from a stale frame, which nothing may leave showing.
  Canvas banded(kW, kH, 0xFF00FF00u), direct(kW, kH, 0xFF00FF00u);
  // The clear colour is handed over with the jobs, because the banded route decides by itself
  // which rows need it. The direct route below clears everything first and serves as the
  // reference.
  RasterBanded(banded.Target(), &clear, v, idx, jobs);
  RasterClear(direct.Target(), clear);
  // Jobs must run in list order, since later ones blend over earlier ones.
  for (const RasterJob& j : jobs) {
    RasterTriangles(direct.Target(), j.state, v,
                    std::span<const int>(idx).subspan(j.firstIndex, j.indexCount));
  }
  int off = 0;
  for (size_t i = 0; i < banded.pixels.size(); ++i) off += banded.pixels[i] != direct.pixels[i];
  EXPECT_EQ(off, 0);
  // Two untouched canvases would also be equal, so this checks that the pixel at x = 30, y = 450
  // was really painted.
  EXPECT_NE(banded.pixels[size_t(450) * kW + 30], clear) << "something was drawn";
}

INSTANTIATE_TEST_SUITE_P(Cases, BandedTest, ::testing::ValuesIn(kBandedCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tellomi

namespace tellomi {
namespace {

// ---- Atlas pages: parts side by side, each sampled as if it stood alone.

std::vector<uint8_t> SolidRgba(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = 255;
  }
  return px;
}

// One quad that samples a stretch of the page. Each part has a single colour, so one wrong pixel
// proves that a neighbour or an empty spot was sampled.
struct AtlasCase {
  const char* name;
  std::vector<Vec2> corners;  // quad on the target, clockwise from top left
  float u0, v0, u1, v1;       // page coordinates, 0..1
  uint32_t want;              // the only colour drawn; 0: nothing drawn
};

// Pixels hold alpha in the top byte, then red, green and blue, while uploads are bytes in the
// order red, green, blue, alpha.
constexpr uint32_t kBackground = 0xFF101010u;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

TEST(SoftAtlas, PartsClampAtTheirOwnEdges) {
  // A and B touch at x = 64, the edge of a lookup cell; C stands alone on a cell corner.
  SoftTexture page = SoftTexture::Atlas(256, 256);
  // A fills x 32..64, B x 64..96 and C x 128..144. The last argument is the row length of the
  // source in bytes.
  page.UploadPart({32, 64, 32, 32}, SolidRgba(32, 32, 255, 0, 0).data(), 32 * 4);
  page.UploadPart({64, 64, 32, 32}, SolidRgba(32, 32, 0, 0, 255).data(), 32 * 4);
  page.UploadPart({128, 128, 16, 16}, SolidRgba(16, 16, 0, 255, 0).data(), 16 * 4);
  ASSERT_EQ(page.PartCount(), 3);
  // Turns page pixels into 0..1 coordinates, so 64 * k is 0.25.
  const float k = 1 / 256.0f;
  const std::vector<Vec2> square = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
  // In the stretched case u stays at 64, where A ends and B begins, and A has to win. For C, u
  // lies about 0.00003 pixels left of 128, as rounding can produce, and must still find C. The
  // last case samples an area without a part and must leave the target alone.
  const AtlasCase cases[] = {
      {"A magnified", square, 32 * k, 64 * k, 64 * k, 96 * k, kRed},
      {"A rotated", {{32, 2}, {62, 32}, {32, 62}, {2, 32}}, 32 * k, 64 * k, 64 * k, 96 * k, kRed},
      {"A's last column stretched", square, 64 * k, 64 * k, 64 * k, 96 * k, kRed},
      {"C from a hair outside its left edge", square, 0.5f - 1e-7f, 0.5f, 0.5f - 1e-7f, 144 * k,
       kGreen},
      {"nothing there", square, 200 * k, 10 * k, 220 * k, 30 * k, 0},
  };
  for (const AtlasCase& c : cases) {
    std::vector<uint32_t> pixels(64 * 64, kBackground);
    RasterTarget target{pixels.data(), 64, 64, 64 * 4};
    std::vector<RasterVertex> v(4);
    const float uv[4][2] = {{c.u0, c.v0}, {c.u1, c.v0}, {c.u1, c.v1}, {c.u0, c.v1}};
    for (int i = 0; i < 4; ++i) {
      v[i].x = c.corners[i].x;
      v[i].y = c.corners[i].y;
      v[i].u = uv[i][0];
      v[i].v = uv[i][1];
    }
    const int indices[] = {0, 1, 2, 0, 2, 3};
    RasterState state;
    state.texture = &page;
    RasterTriangles(target, state, v, indices);
    int drawn = 0, wrong = 0;
    for (uint32_t p : pixels) {
      // Works because no part has the background's colour; otherwise drawn pixels would be missed.
      if (p == kBackground) continue;
      ++drawn;
      wrong += p != c.want;
    }
    EXPECT_EQ(wrong, 0) << c.name;
    if (c.want) {
      // A loose lower bound: the turned square covers about 1800 pixels and the plain one 4096, so
      // this only rules out an empty or nearly empty result.
      EXPECT_GT(drawn, 500) << c.name;
    } else {
      EXPECT_EQ(drawn, 0) << c.name;
    }
  }
}

TEST(SoftAtlas, RemovedPartsAreGoneAndTheirPlaceReusable) {
  SoftTexture page = SoftTexture::Atlas(128, 128);
  const RectI spot{8, 8, 16, 16};
  page.UploadPart(spot, SolidRgba(16, 16, 255, 0, 0).data(), 16 * 4);
  // The point (12, 12) lies inside the part, which spans 8..24. A null pixel pointer means that no
  // part is there.
  EXPECT_NE(page.ViewAt(12, 12).pixels, nullptr);
  page.RemovePart(spot);
  EXPECT_EQ(page.PartCount(), 0);
  EXPECT_EQ(page.ViewAt(12, 12).pixels, nullptr);
  page.RemovePart(spot);  // twice is harmless
  // The same rectangle must be free again after removal, and the view must show the new green and
  // not the old red.
  page.UploadPart(spot, SolidRgba(16, 16, 0, 255, 0).data(), 16 * 4);
  TexelView view = page.ViewAt(12, 12);
  ASSERT_NE(view.pixels, nullptr);
  EXPECT_EQ(view.pixels[0], kGreen);
  // Every uploaded alpha is 255, so the part is known to be opaque.
  EXPECT_TRUE(view.opaque);
  // Off the page: ignored.
  page.UploadPart({120, 0, 16, 16}, SolidRgba(16, 16, 0, 0, 255).data(), 16 * 4);
  // The last upload would reach x = 136 on a page 128 wide. It is refused as a whole, not trimmed,
  // so only the green part remains.
  EXPECT_EQ(page.PartCount(), 1);
}

}  // namespace
}  // namespace tellomi
