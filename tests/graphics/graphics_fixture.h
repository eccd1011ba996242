#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_stack.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/view/camera.h"
#include "platform/window/window.h"

namespace tellomi {

inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

MATCHER_P2(ColorNear, expected, tolerance, "") {
  return std::abs(arg.r - expected.r) <= tolerance && std::abs(arg.g - expected.g) <= tolerance &&
         std::abs(arg.b - expected.b) <= tolerance;
}

// Log lines of a level or worse, collected while alive.
class LogLines {
 public:
  explicit LogLines(LogLevel atLeast = LogLevel::Warn) {
    SetLogObserver([this, atLeast](LogLevel level, std::string_view text) {
      if (level >= atLeast) lines.emplace_back(text);
    });
  }
  ~LogLines() { SetLogObserver({}); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;
  std::vector<std::string> lines;
};

// Flat-colour pictures written once per process (ctest may run several at once).
inline std::string PictureDir() {
  static const std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() /
             ("tellomi_graphics_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    auto write = [&](const char* name, const char* text) { std::ofstream(d / name) << text; };
    // 512 x 256 units of viewBox: 2 x 1 world units, whatever width/height say.
    write("wide.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 512 256">)"
          R"(<rect width="512" height="256" fill="#00FF00"/></svg>)");
    // No viewBox: the width and height are the picture's size.
    write("tall.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="384">)"
                      R"(<rect width="128" height="384" fill="#0000FF"/></svg>)");
    write("white.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
          R"(<rect width="64" height="64" fill="#FFFFFF"/></svg>)");
    return d.string();
  }();
  return dir;
}

// A headless 80 x 60 software renderer with the presenter's caches, and a scene whose main
// camera shows 10 pixels per world unit with the origin at the screen's centre (40, 30).
class GraphicsTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 80;
  static constexpr int kHeight = 60;
  static constexpr Color kSky{0.2f, 0.4f, 0.6f, 1};

  void SetUp() override {
    savedScreen_ = Screen();
    WindowOptions opt;
    opt.headless = true;
    opt.width = kWidth;
    opt.height = kHeight;
    stack_ = GraphicsStack::Open(opt, PictureDir());
    ASSERT_NE(stack_, nullptr);
    renderer_ = &stack_->GetRenderer();
    graphics_ = stack_->Get();
    Screen().width = kWidth;
    Screen().height = kHeight;
    scene_ = std::make_unique<Scene>();
    GameObject* cam = scene_->CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    camera_ = cam->AddComponent<Camera>();
    camera_->orthographicSize = kHeight / 20.0f;
    camera_->backgroundColor = kSky;
  }

  void TearDown() override {
    scene_.reset();
    stack_.reset();
    Screen() = savedScreen_;
  }

  Scene& GetScene() { return *scene_; }

  GameObject* Create(const std::string& name, Vec2 at = {}) {
    GameObject* o = scene_->CreateObject(name);
    o->GetTransform().SetPosition2D(at);
    return o;
  }

  // Ends the last frame, clears to the sky and submits the world; Submitted() counts it alone.
  void SubmitWorld() {
    renderer_->EndFrame();
    renderer_->BeginFrame(kSky);
    DrawWorld(*scene_, graphics_);
  }
  const FrameStats& Submitted() const { return renderer_->CurrentStats(); }

  // The world drawn and read back.
  Image DrawnWorld() {
    SubmitWorld();
    return renderer_->ReadPixels();
  }

  std::unique_ptr<GraphicsStack> stack_;
  Renderer* renderer_ = nullptr;
  Graphics graphics_;
  std::unique_ptr<Scene> scene_;
  Camera* camera_ = nullptr;

 private:
  ScreenInfo savedScreen_;
};

}  // namespace tellomi
