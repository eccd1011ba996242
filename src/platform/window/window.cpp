/*
 * Owns the SDL window, or an off-screen surface when headless, and turns SDL's events into
 * InputEvents. Create fills an Impl and wraps it in a Window; after that PollEvents drains the
 * queue through Impl::Translate, which merges mouse and touch into one pointer, converts positions
 * to drawable pixels and drops events that have no counterpart. The pointer, background and quit
 * flags live in Impl and last between polls, so an event is judged against those that came before
 * it.
 */
#include "platform/window/window.h"

#include <SDL.h>

#include "platform/core/log.h"
#include "platform/window/window_native.h"

namespace tellomi {

// Holds the SDL handles and input state. After a successful Create exactly one of window and
// surface is set, and the null window is what marks the headless case throughout.
struct Window::Impl {
  WindowOptions options;
  // Stays 0 until SDL has started, so the destructor gives back only what was taken.
  Uint32 subsystems = 0;
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;  // headless target
  // Set by the first quit event and not cleared here, so QuitRequested stays true.
  bool quit = false;
  bool background = false;
  // The finger that currently acts as the pointer; -1 when none.
  SDL_FingerID pointerFinger = -1;
  // fingerDown and mouseDown are never both true: each kind of press is ignored while the other is
  // held.
  bool fingerDown = false;
  bool mouseDown = false;

  // Also cleans up when Create fails halfway. The subsystem goes last because the window depends
  // on it.
  ~Impl() {
    if (surface) SDL_FreeSurface(surface);
    if (window) SDL_DestroyWindow(window);
    if (subsystems) SDL_QuitSubSystem(subsystems);
  }

  PixelSize Drawable() const {
    if (!window) return {surface ? surface->w : 0, surface ? surface->h : 0};
    PixelSize s;
    SDL_GetWindowSizeInPixels(window, &s.width, &s.height);
    return s;
  }
  // Window points differ from drawable pixels on high-DPI displays; a headless surface has just
  // one size for both.
  PixelSize Points() const {
    if (!window) return Drawable();
    PixelSize s;
    SDL_GetWindowSize(window, &s.width, &s.height);
    return s;
  }
  // Mouse coordinates come in window points; we hand out drawable pixels.
  Vec2 MouseToPixels(int x, int y) const {
    PixelSize d = Drawable(), p = Points();
    // A window 800 points wide with 1600 drawable pixels gives a scale of 2, so x 100 becomes 200.
    // A zero size falls back to a scale of 1 instead of dividing by zero.
    float sx = p.width > 0 ? static_cast<float>(d.width) / p.width : 1.0f;
    float sy = p.height > 0 ? static_cast<float>(d.height) / p.height : 1.0f;
    return {x * sx, y * sy};
  }
  // SDL gives finger positions as fractions of the window, so they scale by the drawable size
  // directly.
  Vec2 FingerToPixels(float nx, float ny) const {
    PixelSize d = Drawable();
    return {nx * d.width, ny * d.height};
  }
  void SetBackground(bool value, std::vector<InputEvent>& out) {
    // Several SDL events can announce one change, such as will-enter and did-enter background, or
    // minimised and hidden. Only a real change of state is reported.
    if (background == value) return;
    background = value;
    InputEvent e;
    e.type = value ? InputEventType::Background : InputEventType::Foreground;
    out.push_back(e);
  }
  void Translate(const SDL_Event& ev, std::vector<InputEvent>& out);
};

namespace {

Key KeyFromScancode(SDL_Scancode sc) {
  // The letter, digit and F-key ranges run in the same order in SDL and in Key, so an offset is
  // enough: scancode C is 2 past A, giving Key::A + 2. Reordering those parts of Key would break
  // this.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
  }
  // SDL orders 1..9 then 0.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
    return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
    return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
  }
  switch (sc) {
    case SDL_SCANCODE_0:
      return Key::Num0;
    case SDL_SCANCODE_KP_0:
      return Key::Num0;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_AC_BACK:
      return Key::AndroidBack;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
      return Key::Enter;
    case SDL_SCANCODE_BACKSPACE:
      return Key::Backspace;
    case SDL_SCANCODE_DELETE:
      return Key::Delete;
    case SDL_SCANCODE_TAB:
      return Key::Tab;
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    case SDL_SCANCODE_UP:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
      return Key::Down;
    case SDL_SCANCODE_HOME:
      return Key::Home;
    case SDL_SCANCODE_END:
      return Key::End;
    default:
      break;
  }
  // The keypad also runs 1 to 9 with 0 after it, hence the separate case for KP_0 above. Keypad
  // digits become the same keys as the main row.
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
    return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_KP_1));
  }
  return Key::Unknown;
}

InputEvent Pointer(InputEventType type, Vec2 pos, bool pressed, bool touch) {
  InputEvent e;
  e.type = type;
  e.position = pos;
  e.pressed = pressed;
  e.fromTouch = touch;
  return e;
}

}  // namespace

// Appends at most one InputEvent for each SDL event and updates the state flags on the way.
void Window::Impl::Translate(const SDL_Event& ev, std::vector<InputEvent>& out) {
  switch (ev.type) {
    case SDL_QUIT: {
      quit = true;
      InputEvent e;
      e.type = InputEventType::Quit;
      out.push_back(e);
      break;
    }
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      SetBackground(true, out);
      break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
      SetBackground(false, out);
      break;
    case SDL_WINDOWEVENT: {
      InputEvent e;
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          e.type = InputEventType::FocusGained;
          out.push_back(e);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          e.type = InputEventType::FocusLost;
          out.push_back(e);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          SetBackground(true, out);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          SetBackground(false, out);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          e.type = InputEventType::Resized;
          // The event carries window points, while Resized promises drawable pixels, so a real
          // window is asked for its size. Headless has no window to ask and uses the event's
          // numbers.
          if (window) {
            PixelSize d = Drawable();
            e.width = d.width;
            e.height = d.height;
          } else {
            e.width = ev.window.data1;
            e.height = ev.window.data2;
          }
          out.push_back(e);
          break;
        }
        default:
          break;
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Touches also arrive as synthetic mouse events; the finger events handle those.
      if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
      bool down = ev.type == SDL_MOUSEBUTTONDOWN;
      // Drops a repeated press, and a release whose press was never reported, so PointerDown and
      // PointerUp always alternate for the mouse.
      if (fingerDown || down == mouseDown) break;
      mouseDown = down;
      out.push_back(Pointer(down ? InputEventType::PointerDown : InputEventType::PointerUp,
                            MouseToPixels(ev.button.x, ev.button.y), down, false));
      break;
    }
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID || fingerDown) break;
      out.push_back(Pointer(InputEventType::PointerMove, MouseToPixels(ev.motion.x, ev.motion.y),
                            mouseDown, false));
      break;
    case SDL_FINGERDOWN:
      // The first finger down becomes the pointer and later ones are ignored until it lifts.
      // SDL_MOUSE_TOUCHID marks touches that SDL made from the mouse, which the mouse cases
      // already cover.
      if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID || fingerDown || mouseDown) break;
      fingerDown = true;
      pointerFinger = ev.tfinger.fingerId;
      out.push_back(Pointer(InputEventType::PointerDown, FingerToPixels(ev.tfinger.x, ev.tfinger.y),
                            true, true));
      break;
    case SDL_FINGERMOTION:
      // Only the finger that went down as the pointer may move or release it.
      if (!fingerDown || ev.tfinger.fingerId != pointerFinger) break;
      out.push_back(Pointer(InputEventType::PointerMove, FingerToPixels(ev.tfinger.x, ev.tfinger.y),
                            true, true));
      break;
    case SDL_FINGERUP:
      if (!fingerDown || ev.tfinger.fingerId != pointerFinger) break;
      fingerDown = false;
      pointerFinger = -1;
      out.push_back(Pointer(InputEventType::PointerUp, FingerToPixels(ev.tfinger.x, ev.tfinger.y),
                            false, true));
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      InputEvent e;
      e.type = ev.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp;
      e.key = KeyFromScancode(ev.key.keysym.scancode);
      e.repeat = ev.key.repeat != 0;
      // Keys without a Key value send no key event; the characters they type still come through
      // SDL_TEXTINPUT.
      if (e.key != Key::Unknown) out.push_back(e);
      break;
    }
    case SDL_TEXTINPUT: {
      InputEvent e;
      e.type = InputEventType::TextInput;
      e.text = ev.text.text;
      out.push_back(e);
      break;
    }
    case SDL_TEXTEDITING: {
      InputEvent e;
      e.type = InputEventType::TextEditing;
      e.text = ev.edit.text;
      out.push_back(e);
      break;
    }
    default:
      break;
  }
}

// Returns null after logging when any step fails; the Impl's destructor then releases whatever was
// already made.
std::unique_ptr<Window> Window::Create(const WindowOptions& options) {
  // Tells SDL that the program has its own main; this has to come before SDL is started.
  SDL_SetMainReady();
  // Let the Android back button arrive as a key instead of closing the activity.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  if (options.width <= 0 || options.height <= 0) {
    LogError("Window size {}x{} is not usable", options.width, options.height);
    return nullptr;
  }
  // Headless needs no video driver at all, only the event queue.
  Uint32 wanted = options.headless ? SDL_INIT_EVENTS : SDL_INIT_VIDEO;
  // SDL counts starts per subsystem, so each window pairs its own start with one quit.
  if (SDL_InitSubSystem(wanted) != 0) {
    LogError("SDL could not start: {}", SDL_GetError());
    return nullptr;
  }
  impl->subsystems = wanted;
  if (options.headless) {
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32,
                                                   SDL_PIXELFORMAT_ARGB8888);
    if (!impl->surface) {
      LogError("Off-screen image {}x{} failed: {}", options.width, options.height, SDL_GetError());
      return nullptr;
    }
  } else {
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    // Without it the GL renderer re-creates the window, which reports a spurious hide/show.
    if (!options.softwareRenderer && !VideoDriverLacksGpu()) flags |= SDL_WINDOW_OPENGL;
    // Shared by both attempts, which differ only in their flags.
    auto open = [&](Uint32 f) {
      return SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              options.width, options.height, f);
    };
    impl->window = open(flags);
    // Drivers without GL (dummy, some remote displays) still get a software-drawn window.
    if (!impl->window && (flags & SDL_WINDOW_OPENGL))
      impl->window = open(flags & ~SDL_WINDOW_OPENGL);
    if (!impl->window) {
      LogError("Window could not open: {}", SDL_GetError());
      return nullptr;
    }
  }
  // Text input stays off until a field asks for it, or phones show the keyboard.
  if (!options.headless) SDL_StopTextInput();
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because deleting the Impl needs its full type.
Window::~Window() = default;

bool Window::IsHeadless() const {
  return impl_->window == nullptr;
}
const WindowOptions& Window::Options() const {
  return impl_->options;
}
PixelSize Window::DrawableSize() const {
  return impl_->Drawable();
}
PixelSize Window::WindowSize() const {
  return impl_->Points();
}

// Adds to the list without clearing it, so a caller that reuses one must empty it between polls.
void Window::PollEvents(std::vector<InputEvent>& out) {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) impl_->Translate(ev, out);
}

std::vector<InputEvent> Window::PollEvents() {
  std::vector<InputEvent> out;
  PollEvents(out);
  return out;
}

bool Window::QuitRequested() const {
  return impl_->quit;
}

void Window::StartTextInput() {
  SDL_StartTextInput();
}
void Window::StopTextInput() {
  SDL_StopTextInput();
}
bool Window::IsTextInputActive() const {
  return SDL_IsTextInputActive() == SDL_TRUE;
}

void Window::SetTitle(const std::string& title) {
  // The stored options follow the title even when headless, where there is no window to show it.
  impl_->options.title = title;
  if (impl_->window) SDL_SetWindowTitle(impl_->window, title.c_str());
}

SDL_Window* NativeWindow(Window& window) {
  return window.impl().window;
}

bool VideoDriverLacksGpu() {
  // SDL reports no driver until video has started, and that counts as lacking a GPU; Create
  // therefore asks only after starting SDL.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return true;
  return SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "offscreen") == 0;
}
// Null for a real window. The surface belongs to the Window and is freed with it.
SDL_Surface* HeadlessSurface(Window& window) {
  return window.impl().surface;
}

}  // namespace tellomi
