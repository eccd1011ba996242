#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tellomi {

class Scene;
class InputSystem;

struct AppOptions {
  bool headless = false;
  std::string script;      // driver script (implies headless unless --window)
  std::string dump;        // state dump written at the end
  std::string screenshot;  // PNG of the last frame
  std::string scene = "scenes/main.json";
  // Start on the loading screen, which loads `scene` in pieces: a plain windowed start does,
  // --loading asks for it anywhere else.
  bool loading = false;
  std::string storePath;   // settings file; empty: the user's data directory (window) or memory
  std::string servicesPath = "services.json";  // outside services' addresses, under assets/
  std::vector<std::pair<std::string, std::string>> serviceValues;  // --service KEY=VALUE
  uint64_t seed = 1;
  bool seeded = false;
  double frameTime = 1.0 / 60.0;  // fixed frame time in headless runs
  double seconds = -1;            // headless run length without a script
  int width = 540;
  int height = 960;
  bool mute = false;
  std::string record;          // the player's own drag, release and hold, written as a script
  bool wantsPictures = false;  // a script asks for screenshots: draw headless too
};

// What the app draws to and reads events from: a window, an off-screen target, or nothing.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Feeds window events to the input; false when the user closed the window.
  virtual bool PollEvents(Scene& scene, InputSystem& input) = 0;
  virtual void Draw(Scene& scene) = 0;
  virtual bool SaveScreenshot(Scene& scene, const std::string& path) = 0;
};

using PresenterFactory = std::unique_ptr<Presenter> (*)(const AppOptions& options);
// The drawing layer registers itself; without one the app runs blind.
void SetPresenterFactory(PresenterFactory factory);

// The game hooks in here: after the engine is up, before the first frame.
using GameSetup = std::function<void(Scene& scene, const AppOptions& options)>;

// Runs the game; the exit code is 0 on success, 1 when a script expectation failed, 2 when
// content or the script could not be loaded, 3 when the screenshot or dump could not be written,
// 70 when anything else stopped the game.
int RunApp(const AppOptions& options, const GameSetup& setup);

}  // namespace tellomi
