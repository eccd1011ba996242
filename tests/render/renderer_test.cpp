/*
 * Runs the renderer through whole frames and judges it by pixels read back, frame statistics and
 * log lines. A frame opens with BeginFrame, collects submitted items, and closes with EndFrame.
 * Reading pixels in between flushes the queue, so a test can look at the picture halfway and go on
 * drawing. Most tests use the small headless fixture; the last one opens a normal window to cover
 * the other creation path.
 */
#include "platform/render/renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "render/render_fixture.h"

namespace tellomi {
namespace {

constexpr Color kSky = Color::Hex(0x8ECAE6);
// One and a half steps of an 8-bit channel, which leaves room for rounding to a neighbouring value
// but not for being two steps off.
constexpr float kTol = 1.5f / 255;

// Alpha is stored beside the colour without being multiplied into it, which the blending test
// below depends on.
Image Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Image img(w, h);
  for (int i = 0; i < w * h; ++i) {
    img.rgba[i * 4 + 0] = r;
    img.rgba[i * 4 + 1] = g;
    img.rgba[i * 4 + 2] = b;
    img.rgba[i * 4 + 3] = a;
  }
  return img;
}

using RendererTest = HeadlessRender;

TEST_F(RendererTest, HeadlessDrawsIntoItsOwnSize) {
  EXPECT_TRUE(window_->IsHeadless());
  EXPECT_EQ(window_->DrawableSize(), (PixelSize{64, 48}));
  EXPECT_EQ(renderer_->OutputSize(), (PixelSize{64, 48}));
  EXPECT_EQ(renderer_->BackendName(), "software");
}

TEST_F(RendererTest, SmallTexturesShareACallWhatStandsAloneSplitsIt) {
  TextureHandle a = renderer_->CreateTexture(Solid(4, 4, 255, 0, 0, 255));
  TextureHandle b = renderer_->CreateTexture(Solid(4, 4, 0, 0, 255, 255));
  // Nearest ones live on pages of their own; targets are never packed.
  TextureHandle nearest =
      renderer_->CreateTexture(Solid(4, 4, 0, 255, 0, 255), TextureFilter::Nearest);
  TextureHandle target = renderer_->CreateRenderTarget(4, 4);
  ASSERT_TRUE(a && b && nearest && target);
  const int n = 12;
  struct Case {
    const char* name;
    TextureHandle odd;  // every second item
    int calls;
  };
  // Even items use texture a and odd ones the case's texture. If the two can share a page, all 12
  // items go out in one call; if not, every neighbour differs and 12 calls are needed. Each
  // rectangle is two triangles, so 24 either way.
  for (const Case& c : {Case{"same", a, 1}, Case{"two small ones", b, 1},
                        Case{"other filter", nearest, n}, Case{"render target", target, n}}) {
    renderer_->BeginFrame(kSky);
    for (int i = 0; i < n; ++i) {
      renderer_->Submit(MakeRect({float(i * 4), 0, 4, 4}, Color::White(), i % 2 ? c.odd : a));
    }
    renderer_->EndFrame();
    EXPECT_EQ(renderer_->LastFrameStats().drawCalls, c.calls) << c.name;
    EXPECT_EQ(renderer_->LastFrameStats().items, n) << c.name;
    EXPECT_EQ(renderer_->LastFrameStats().triangles, 2 * n) << c.name;
  }
}

TEST_F(RendererTest, LayerBeatsSubmissionOrderOnScreen) {
  renderer_->BeginFrame(kSky);
  DrawItem top = MakeRect({0, 0, 20, 20}, Color::Red());
  top.sortingLayer = 1;
  DrawItem bottom = MakeRect({0, 0, 20, 20}, Color::Green());
  // The item that has to end up in front is submitted first in both pairs, so plain submission
  // order would show green at both places.
  renderer_->Submit(top);
  renderer_->Submit(bottom);
  // Nearer (smaller z) wins within one layer.
  DrawItem near = MakeRect({30, 0, 20, 20}, Color::Red());
  near.z = -1;
  DrawItem far = MakeRect({30, 0, 20, 20}, Color::Green());
  far.z = 1;
  renderer_->Submit(near);
  renderer_->Submit(far);
  // This first read flushes all four items. The later reads submit nothing new and look at the
  // same picture.
  EXPECT_THAT(ScreenPixel(10, 10), ColorNear(Color::Red(), kTol));
  EXPECT_THAT(ScreenPixel(40, 10), ColorNear(Color::Red(), kTol));
  EXPECT_THAT(ScreenPixel(10, 30), ColorNear(kSky, kTol));
}

TEST_F(RendererTest, ClipKeepsDrawingInsideAndNests) {
  renderer_->BeginFrame(Color::Black());
  renderer_->PushClip({0, 0, 32, 48});
  renderer_->PushClip({16, 0, 32, 24});  // intersects to x 16..32, y 0..24
  renderer_->Submit(MakeRect({0, 0, 64, 48}, Color::White()));
  renderer_->PopClip();
  // One pop brings back the outer clip, x 0..32. The red bar is 64 wide, so it must show at x = 10
  // and be cut off at x = 40.
  renderer_->Submit(MakeRect({0, 30, 64, 10}, Color::Red()));
  renderer_->PopClip();
  Image shot = renderer_->ReadPixels();
  EXPECT_THAT(shot.PixelColor(20, 10), ColorNear(Color::White(), kTol));
  EXPECT_THAT(shot.PixelColor(10, 10), ColorNear(Color::Black(), kTol));
  EXPECT_THAT(shot.PixelColor(40, 10), ColorNear(Color::Black(), kTol));
  EXPECT_THAT(shot.PixelColor(10, 35), ColorNear(Color::Red(), kTol));
  EXPECT_THAT(shot.PixelColor(40, 35), ColorNear(Color::Black(), kTol));
}

TEST_F(RendererTest, StraightAlphaTextureBlendsWithoutDarkening) {
  // Alpha 128 over white leaves 127/255 of the white, so green and blue drop to about 0.5 while
  // red stays at 128/255 + 127/255 = 1. Multiplying the colour by alpha twice would pull red down
  // to about 0.75.
  TextureHandle half = renderer_->CreateTexture(Solid(2, 2, 255, 0, 0, 128));
  renderer_->BeginFrame(Color::White());
  renderer_->Submit(MakeRect({0, 0, 64, 48}, Color::White(), half));
  Color c = ScreenPixel(32, 24);
  EXPECT_NEAR(c.r, 1.0f, kTol);
  EXPECT_NEAR(c.g, 127 / 255.0f, 2 * kTol);
  // Vertex colour tints the texture.
  renderer_->BeginFrame(Color::Black());
  renderer_->Submit(MakeRect({0, 0, 64, 48}, Color(0, 1, 0, 1),
                             renderer_->CreateTexture(Solid(2, 2, 255, 255, 255, 255))));
  EXPECT_THAT(ScreenPixel(5, 5), ColorNear(Color::Green(), kTol));
}

TEST_F(RendererTest, RenderTargetCanBeDrawnAsATexture) {
  TextureHandle target = renderer_->CreateRenderTarget(16, 16);
  ASSERT_TRUE(target);
  EXPECT_EQ(renderer_->TextureSize(target), (PixelSize{16, 16}));
  renderer_->BeginFrame(Color::Black());
  renderer_->SetTarget(target, Color::Clear());
  EXPECT_EQ(renderer_->TargetSize(), (PixelSize{16, 16}));
  renderer_->Submit(MakeRect({0, 0, 8, 16}, Color::Red()));
  // Reading returns the current target, here 16 x 16 pixels, and not the window.
  Image inside = renderer_->ReadPixels();
  ASSERT_EQ(inside.width, 16);
  EXPECT_THAT(inside.PixelColor(4, 4), ColorNear(Color::Red(), kTol));
  // The right half was not drawn on, so it keeps the transparent clear colour. That matters below,
  // where it has to let the black screen through.
  EXPECT_EQ(inside.PixelColor(12, 4).a, 0);
  renderer_->SetTarget({});
  // The 16-pixel target is drawn at twice its size, so screen x = 5 falls in its red left half and
  // x = 25 in the transparent right half.
  renderer_->Submit(MakeRect({0, 0, 32, 32}, Color::White(), target));
  Image screen = renderer_->ReadPixels();
  EXPECT_THAT(screen.PixelColor(5, 10), ColorNear(Color::Red(), kTol));
  EXPECT_THAT(screen.PixelColor(25, 10), ColorNear(Color::Black(), kTol));
  renderer_->EndFrame();
  // One switch into the target and one back to the screen.
  EXPECT_EQ(renderer_->LastFrameStats().targetSwitches, 2);
}

TEST_F(RendererTest, TargetIsNeverDrawnIntoItself) {
  TextureHandle target = renderer_->CreateRenderTarget(8, 8);
  LogCapture log;
  renderer_->BeginFrame(Color::Black());
  renderer_->SetTarget(target);
  // Reading a texture while drawing into it has no defined result, so the item is dropped with a
  // warning and no draw call is made.
  renderer_->Submit(MakeRect({0, 0, 8, 8}, Color::White(), target));
  renderer_->SetTarget({});
  renderer_->EndFrame();
  EXPECT_EQ(renderer_->LastFrameStats().drawCalls, 0);
  EXPECT_EQ(log.CountContaining("into itself"), 1);
}

TEST_F(RendererTest, DestroyingATextureMidFrameKeepsTheOrder) {
  TextureHandle tex = renderer_->CreateTexture(Solid(2, 2, 255, 255, 255, 255));
  renderer_->BeginFrame(Color::Black());
  DrawItem front = MakeRect({0, 0, 20, 20}, Color::Red(), tex);
  front.sortingLayer = 5;
  renderer_->Submit(front);
  // The handle turns invalid at once, but the texture has to live until the queued item that uses
  // it is drawn. Flushing here instead would put the red item down before the green one arrives,
  // and green would cover it.
  renderer_->DestroyTexture(tex);
  EXPECT_FALSE(renderer_->IsValid(tex));
  EXPECT_EQ(renderer_->CurrentStats().drawCalls, 0) << "destroying must not flush early";
  // Submitted after, but on a lower layer: must stay behind.
  renderer_->Submit(MakeRect({0, 0, 20, 20}, Color::Green()));
  EXPECT_THAT(ScreenPixel(10, 10), ColorNear(Color::Red(), kTol));
  // Once flushed it is really gone; new items with it are dropped.
  renderer_->Submit(MakeRect({0, 0, 20, 20}, Color::Green(), tex));
  // The red and the first green item count; the last one used a dead handle and was dropped.
  EXPECT_EQ(renderer_->CurrentStats().items, 2);
  EXPECT_EQ(renderer_->TextureCount(), 0);
}

TEST_F(RendererTest, BrokenGeometryIsDroppedWithOneWarning) {
  LogCapture log;
  renderer_->BeginFrame(Color::Black());
  DrawItem bad = MakeRect({0, 0, 10, 10}, Color::White());
  // Three extra indices keep the count a multiple of three, so the range check has to catch this
  // one: 99 points past the four vertices.
  bad.indices.push_back(99);
  bad.indices.push_back(0);
  bad.indices.push_back(1);
  renderer_->Submit(bad);
  DrawItem notTriangles;
  // Four vertices without indices do not divide into triangles. Together with the item above this
  // makes two faults in the frame but a single warning.
  notTriangles.vertices.resize(4);
  renderer_->Submit(notTriangles);
  renderer_->EndFrame();
  EXPECT_EQ(renderer_->LastFrameStats().items, 0);
  EXPECT_EQ(log.CountContaining("broken triangles"), 1);
}

TEST_F(RendererTest, ScreenshotIsAPngOfTheClearColour) {
  std::string path =
      (std::filesystem::temp_directory_path() / "tellomi_render_test" / "shot.png").string();
  // Removes a leftover from an earlier run, so that a save which wrote nothing cannot pass by
  // loading the old picture. The folder is not created here, so saving has to do it.
  std::filesystem::remove(path);
  renderer_->BeginFrame(kSky);
  ASSERT_TRUE(renderer_->SaveScreenshot(path));
  renderer_->EndFrame();
  Image back = LoadImageFile(path);
  ASSERT_EQ(back.width, 64);
  ASSERT_EQ(back.height, 48);
  // The first and the last pixel are included to catch a picture that is shifted or cut short.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 47}, std::pair{30, 20}}) {
    EXPECT_THAT(back.PixelColor(x, y), ColorNear(kSky, kTol));
  }
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

TEST_F(RendererTest, TexturesRejectBadSizesAndUpdateInPlace) {
  LogCapture log;
  EXPECT_FALSE(renderer_->CreateTexture(Image{}));
  EXPECT_FALSE(renderer_->CreateRenderTarget(0, 10));
  TextureHandle t = renderer_->CreateTexture(Solid(2, 2, 0, 0, 0, 255));
  // An update must match the size the texture was created with. The refused one leaves the texture
  // usable, as the next update shows.
  EXPECT_FALSE(renderer_->UpdateTexture(t, Solid(3, 3, 0, 0, 0, 255)));
  EXPECT_TRUE(renderer_->UpdateTexture(t, Solid(2, 2, 0, 0, 255, 255)));
  renderer_->BeginFrame(Color::Black());
  renderer_->Submit(MakeRect({0, 0, 64, 48}, Color::White(), t));
  EXPECT_THAT(ScreenPixel(3, 3), ColorNear(Color(0, 0, 1, 1), kTol));
  renderer_->DestroyTexture(t);
  renderer_->DestroyTexture(t);  // twice is harmless
  renderer_->EndFrame();
  EXPECT_EQ(renderer_->TextureCount(), 0);
}

}  // namespace
}  // namespace tellomi

namespace tellomi {
namespace {

// A real window on the dummy video driver: the path the game takes, minus the display.
TEST(WindowedRenderer, StartsQuietlyAndScreenshots) {
  auto window = Window::Create({});
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->IsHeadless());
  auto renderer = Renderer::Create(*window);
  ASSERT_NE(renderer, nullptr);
  // The events are drained before any drawing, so what is seen here comes from opening the window
  // and creating the renderer.
  for (const InputEvent& e : window->PollEvents()) {
    EXPECT_NE(e.type, InputEventType::Background) << "opening must not look like a pause";
  }
  EXPECT_EQ(renderer->OutputSize(), window->DrawableSize());
  renderer->BeginFrame(Color::Hex(0xFFF3D6));
  renderer->Submit(MakeRect({0, 0, 10, 10}, Color::Hex(0x3A86FF)));
  Image shot = renderer->ReadPixels();
  // The window was created with default options, so these sizes pin the defaults.
  ASSERT_EQ(shot.width, 540);
  ASSERT_EQ(shot.height, 960);
  EXPECT_THAT(shot.PixelColor(5, 5), ColorNear(Color::Hex(0x3A86FF), kTol));
  EXPECT_THAT(shot.PixelColor(300, 500), ColorNear(Color::Hex(0xFFF3D6), kTol));
  renderer->EndFrame();
}

}  // namespace
}  // namespace tellomi
