#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/window/input_event.h"

namespace tellomi {

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct WindowOptions {
  std::string title = "Tellomi";
  // Window size in screen points (portrait phone); in headless mode, the off-screen pixels.
  int width = 540;
  int height = 960;
  // No window at all: a software renderer draws into an off-screen image of width x height.
  bool headless = false;
  bool resizable = true;
  bool highDpi = true;
  bool vsync = true;
  // Force the software renderer for a real window too (reference screenshots).
  bool softwareRenderer = false;
};

// The OS window (or its off-screen stand-in) and the event pump. One per process; create and
// use it on the main thread. The Renderer made from it must be destroyed first.
class Window {
 public:
  // Null when SDL cannot start video or create the window; the reason is logged.
  static std::unique_ptr<Window> Create(const WindowOptions& options = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool IsHeadless() const;
  const WindowOptions& Options() const;
  // Size of what the renderer draws into, in pixels (larger than the window on high-DPI).
  PixelSize DrawableSize() const;
  // Window size in screen points; equals DrawableSize() when headless.
  PixelSize WindowSize() const;

  // Appends every event waiting since the last call, translated to our own types.
  void PollEvents(std::vector<InputEvent>& out);
  std::vector<InputEvent> PollEvents();
  // Whether a Quit event has been seen.
  bool QuitRequested() const;

  // Text entry for a one-line field: shows the on-screen keyboard on phones.
  void StartTextInput();
  void StopTextInput();
  bool IsTextInputActive() const;

  void SetTitle(const std::string& title);

  struct Impl;
  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 private:
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tellomi
