/*
 * Shared support for the render tests: a fixture that gives each test a fresh 64 x 48 headless
 * window with its renderer, a recorder for log lines, and a matcher and printer for colours. Tests
 * queue drawing on the renderer and read pixels back to compare them.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/window/window.h"

namespace tellomi {

inline std::string RenderDataDir() {
  return std::string(TELLOMI_SOURCE_DIR) + "/tests/render/data";
}

// Headless window and software renderer of a small size.
class HeadlessRender : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowOptions opt;
    opt.headless = true;
    opt.width = 64;
    opt.height = 48;
    window_ = Window::Create(opt);
    // A fatal failure in SetUp makes gtest skip the test body, so tests may use both pointers
    // unchecked.
    ASSERT_NE(window_, nullptr);
    renderer_ = Renderer::Create(*window_);
    ASSERT_NE(renderer_, nullptr);
  }
  void TearDown() override {
    // The renderer was created from the window, so it goes first.
    renderer_.reset();
    window_.reset();
  }

  // Colour of a screen pixel after flushing what is queued.
  Color ScreenPixel(int x, int y) { return renderer_->ReadPixels().PixelColor(x, y); }

  std::unique_ptr<Window> window_;
  std::unique_ptr<Renderer> renderer_;
};

// Collects log lines while alive.
class LogCapture {
 public:
  LogCapture() {
    // The observer holds this object's address, so a capture must stay where it was built. The
    // destructor removes the observer and does not bring back an earlier one.
    SetLogObserver([this](LogLevel, std::string_view text) { lines.emplace_back(text); });
  }
  ~LogCapture() { SetLogObserver({}); }
  int CountContaining(std::string_view needle) const {
    int n = 0;
    // Counts lines, not occurrences: a line holding the text twice adds one.
    for (const auto& l : lines) n += l.find(needle) != std::string::npos;
    return n;
  }
  std::vector<std::string> lines;
};

MATCHER_P2(ColorNear, expected, tolerance, "") {
  return std::abs(arg.r - expected.r) <= tolerance && std::abs(arg.g - expected.g) <= tolerance &&
         std::abs(arg.b - expected.b) <= tolerance && std::abs(arg.a - expected.a) <= tolerance;
}

inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

}  // namespace tellomi
