// The app's window (or off-screen target) and the frame it draws: the world through the main
// camera, then the user interface.
#include <memory>

#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_stack.h"
#include "platform/graphics/ui_hook.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "platform/view/camera.h"
#include "platform/window/window.h"

namespace tellomi {

namespace {

// Owns the graphics stack and borrows the window and renderer from it, so both raw pointers live
// as long as stack_. Every other method relies on Open having returned true.
class WindowPresenter final : public Presenter {
 public:
  bool Open(const AppOptions& options) {
    WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.headless = options.headless;
    stack_ = GraphicsStack::Open(wo);
    if (!stack_) return false;
    window_ = &stack_->GetWindow();
    renderer_ = &stack_->GetRenderer();
    UpdateScreen();
    LogInfo("drawing with {} at {}x{}", renderer_->BackendName(), Screen().width, Screen().height);
    return true;
  }

  bool PollEvents(Scene& scene, InputSystem& input) override {
    // The event buffer is a member, cleared on each poll, so its storage can be reused from frame
    // to frame.
    events_.clear();
    window_->PollEvents(events_);
    for (const InputEvent& e : events_) {
      switch (e.type) {
        case InputEventType::PointerDown:
          input.QueuePointerDown(e.position);
          break;
        case InputEventType::PointerUp:
          input.QueuePointerUp(e.position);
          break;
        case InputEventType::PointerMove:
          input.QueuePointerMove(e.position);
          break;
        case InputEventType::KeyDown:
          // A held key reaches the input system once, as its repeats are dropped here, while the
          // interface gets the repeats too.
          if (!e.repeat) input.QueueKey(e.key);
          DispatchKeyToUi(e.key);
          break;
        case InputEventType::TextInput:
          DispatchTextToUi(e.text);
          break;
        case InputEventType::FocusGained:
          scene.BroadcastFocus(true);
          break;
        case InputEventType::FocusLost:
          scene.BroadcastFocus(false);
          break;
        case InputEventType::Background:
          scene.BroadcastPause(true);
          break;
        case InputEventType::Foreground:
          scene.BroadcastPause(false);
          break;
        case InputEventType::Resized:
          UpdateScreen();
          break;
        case InputEventType::Quit:
          // Returns at once, so events queued after a quit in the same batch are not delivered.
          return false;
        default:
          break;
      }
    }
    return !window_->QuitRequested();
  }

  void Draw(Scene& scene) override {
    // The size is refreshed before anything is drawn, so the world and the interface are laid out
    // for the current output.
    UpdateScreen();
    Camera* cam = Camera::Main();
    renderer_->BeginFrame(cam ? cam->backgroundColor : Color{0.1f, 0.1f, 0.12f, 1});
    DrawWorld(scene, stack_->Get());
    DrawUiLayer(scene, stack_->Get());
    drawn_ = true;
    renderer_->Flush();
    // The picture is read after Flush and before EndFrame, while the finished frame is still at
    // hand. Clearing the path makes one request give one picture.
    if (!pendingShot_.empty()) {
      renderer_->SaveScreenshot(pendingShot_);
      pendingShot_.clear();
    }
    renderer_->EndFrame();
    if (!presented_) {
      presented_ = true;
      // bench/startup_memory.py times the start from this line.
      LogInfo("first frame presented");
    }
  }

  // Only leaves the path for Draw to pick up, so a screenshot costs a whole extra frame, which is
  // presented like the others.
  bool SaveScreenshot(Scene& scene, const std::string& path) override {
    // Draw the current state again and read it back before presenting.
    pendingShot_ = path;
    Draw(scene);
    LogInfo("screenshot {}", path);
    return true;
  }

 private:
  // A zero or negative output size is ignored and the last good size stays in Screen().
  void UpdateScreen() {
    PixelSize s = renderer_->OutputSize();
    if (s.width > 0 && s.height > 0) {
      Screen().width = s.width;
      Screen().height = s.height;
    }
  }

  std::unique_ptr<GraphicsStack> stack_;
  Window* window_ = nullptr;
  Renderer* renderer_ = nullptr;
  std::vector<InputEvent> events_;
  std::string pendingShot_;
  bool drawn_ = false;
  bool presented_ = false;
};

// Null means that the app runs without drawing, either by choice or because Open failed.
std::unique_ptr<Presenter> MakePresenter(const AppOptions& options) {
  // Headless runs draw only when a picture is asked for.
  if (options.headless && options.screenshot.empty() && !options.wantsPictures) return nullptr;
  auto p = std::make_unique<WindowPresenter>();
  if (!p->Open(options)) {
    LogError("no window or renderer; running without drawing");
    return nullptr;
  }
  return p;
}

// The initialiser is run for its side effect: it hands the factory over during static
// initialisation, so other code needs no name from this anonymous namespace.
const bool kRegistered = [] {
  SetPresenterFactory(&MakePresenter);
  return true;
}();

}  // namespace

}  // namespace tellomi
