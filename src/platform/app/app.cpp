#include "platform/app/app.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/app/quit_request.h"
#include "platform/content/content_error.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/driver/script_driver.h"
#include "platform/driver/script_recorder.h"
#include "platform/driver/state_dump.h"
#include "platform/net/event_sink.h"
#include "platform/input/input.h"
#include "platform/net/service_settings.h"
#include "platform/net/web_client.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "platform/store/active_store.h"
#include "platform/window/open_url.h"

namespace tellomi {

namespace {

PresenterFactory& Factory() {
  static PresenterFactory factory = nullptr;
  return factory;
}

class BlindPresenter final : public Presenter {
 public:
  bool PollEvents(Scene&, InputSystem&) override { return true; }
  void Draw(Scene&) override {}
  bool SaveScreenshot(Scene&, const std::string& path) override {
    LogWarn("no drawing layer: screenshot {} not taken", path);
    return false;
  }
};

void LoadProjectSettings(Scene& scene) {
  std::string text;
  if (!ReadTextFile(AssetPath("project.json"), text)) {
    LogWarn("{}/project.json missing: default layers and time step (TELLOMI_ASSETS names the "
            "assets folder)", AssetsRoot());
    return;
  }
  LogInfo("assets: {}", AssetsRoot());
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || doc.value("format", "") != "tellomi-project")
    throw ContentError("project.json: not a tellomi-project file");
  if (doc.contains("layers")) SetLayerNames(doc["layers"].get<std::vector<std::string>>());
  if (doc.contains("fixedTimestep")) {
    const nlohmann::json& step = doc["fixedTimestep"];
    // A step of zero never catches up with the frame: the first frame would never end.
    if (!step.is_number() || !(step.get<double>() >= 1e-4 && step.get<double>() <= 1))
      throw ContentError("project.json: fixedTimestep: must be a number from 0.0001 to 1 (seconds)");
    scene.GetClock().SetFixedDeltaTime(step.get<float>());
  }
}

// True when the session plays on a file store.
bool OpenStore(const AppOptions& options) {
  bool file = !options.storePath.empty() || (!options.headless && options.script.empty());
  if (!file) {
    SetActiveStore(nullptr);  // fresh install every headless run, unless a file is named
    return false;
  }
  std::string path =
      options.storePath.empty() ? UserDataDirectory() + "settings.db" : options.storePath;
  SqliteStoreResult result = OpenSqliteStore(path);
  if (result.readOnly) {
    LogError("settings store is read-only, progress will not be kept: {}", result.message);
  } else if (result.recovered) {
    LogWarn("settings store recovered: {}", result.message);
  }
  if (result.readOnly || result.inMemory) {
    SetStoreNotice(
        "PROGRESS WILL NOT BE KEPT\nThe save file cannot be written,\nso what you win now "
        "will be lost\nwhen the game closes");
  }
  if (!result.store) {
    LogError("settings store unavailable ({}), progress will not be kept", result.message);
    SetActiveStore(nullptr);
    return false;
  }
  SetActiveStore(std::move(result.store));
  return true;
}

}  // namespace

void SetPresenterFactory(PresenterFactory factory) { Factory() = factory; }

namespace {

int RunGuarded(const AppOptions& options, const GameSetup& setup) {
  // Headless runs never touch a sound device; the audio layer keeps its timing and play log.
  if (options.headless || options.mute) setenv("TELLOMI_SILENT_AUDIO", "1", 1);
  GameRandom().Seed(options.seed);
  Screen().width = options.width;
  Screen().height = options.height;
  // Writes are stored behind the frames: closing the file store waits for them, a little while
  // if another process holds it locked, and names what could not be saved. It closes on every
  // way out, while the log still works.
  struct CloseFileStore {
    bool file;
    ~CloseFileStore() {
      if (file) SetActiveStore(nullptr);
    }
  } closeStore{OpenStore(options)};

  ScriptDriver driver;
  bool scripted = !options.script.empty();
  try {
    ServiceConfig().LoadFile(AssetPath(options.servicesPath));
    for (const auto& [key, value] : options.serviceValues) ServiceConfig().Set(key, value);
    // Events are kept on disk beside the store, and only when the store itself is a file.
    const std::string eventsFile = ServiceConfig().Text("analytics.eventsFile");
    if (!eventsFile.empty() && eventsFile.find('/') == std::string::npos) {
      if (!options.storePath.empty()) {
        const size_t slash = options.storePath.rfind('/');
        EventLog().SetFile((slash == std::string::npos ? std::string()
                                                       : options.storePath.substr(0, slash + 1)) +
                           eventsFile);
      } else if (!options.headless && options.script.empty()) {
        EventLog().SetFile(UserDataDirectory() + eventsFile);
      }
    }
    if (scripted) {
      driver.Load(options.script);
      driver.ApplySetup();
    }
  } catch (const ContentError& e) {
    LogError("{}", e.what());
    return 2;
  }

  std::unique_ptr<Presenter> presenter;
  AppOptions drawOptions = options;
  drawOptions.wantsPictures = scripted && driver.WantsScreenshots();
  if (Factory()) presenter = Factory()(drawOptions);
  if (!presenter) presenter = std::make_unique<BlindPresenter>();

  auto scene = std::make_unique<Scene>();
  InputSystem* input = scene->AddSystem(std::make_unique<InputSystem>());
  scene->AddDefaultSystems();
  // The store as the run found it, before the game's start-up writes to it.
  ScriptRecorder recorder;
  if (!options.record.empty()) {
    recorder.Start(*input, DumpValue(*scene, "/store").value_or(nlohmann::json()), options.width,
                   options.height);
  }
  try {
    LoadProjectSettings(*scene);
    if (setup) setup(*scene, options);
  } catch (const std::exception& e) {
    LogError("cannot start: {}", e.what());
    return 2;
  }

  ClearQuitRequest();
  // A headless run never starts a browser.
  if (options.headless) {
    SetUrlOpener([](const std::string& url) {
      LogInfo("open {}", url);
      return true;
    });
  }
  // A recording replays frame for frame only when every frame took the same time.
  bool fixedTime = options.headless || scripted || !options.record.empty();

  auto last = std::chrono::steady_clock::now();
  double ran = 0;
  int exitCode = 0;
  for (;;) {
    if (!presenter->PollEvents(*scene, *input)) break;
    double dt = options.frameTime;
    if (!fixedTime) {
      auto now = std::chrono::steady_clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    if (scripted) {
      bool more = driver.BeforeFrame(*scene, dt);
      for (const std::string& shot : driver.TakeScreenshotRequests()) {
        presenter->SaveScreenshot(*scene, shot);
      }
      if (driver.Failed()) {
        exitCode = 1;
        break;
      }
      if (!more) break;
    } else if (options.headless && options.seconds >= 0 && ran >= options.seconds - 1e-9) {
      break;
    }
    Web().Poll();  // answers reach the game between frames, never inside one
    scene->RunFrame(dt);
    ran += dt;
    if (QuitRequested()) break;
    if (!options.headless) presenter->Draw(*scene);
    if (!fixedTime) {
      // About 60 frames a second when the presenter does not wait for vsync.
      auto spent = std::chrono::steady_clock::now() - last;
      auto budget = std::chrono::microseconds(16600);
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
  }

  if (!options.record.empty()) {
    if (recorder.Write(options.record)) {
      LogInfo("recorded the run as {}", options.record);
    } else {
      LogError("cannot write the recording {}", options.record);
      if (exitCode == 0) exitCode = 3;
    }
  }
  if (!options.screenshot.empty()) {
    if (!presenter->SaveScreenshot(*scene, options.screenshot) && exitCode == 0) exitCode = 3;
  }
  if (!options.dump.empty()) {
    std::ofstream out(options.dump);
    out << DumpState(*scene).dump(2) << "\n";
    out.close();
    if (!out) {
      LogError("cannot write dump {}", options.dump);
      if (exitCode == 0) exitCode = 3;
    }
  }
  if (driver.Failed()) std::fprintf(stderr, "FAILED: %s\n", driver.Failure().c_str());
  scene.reset();
  presenter.reset();
  return exitCode;
}

}  // namespace

int RunApp(const AppOptions& options, const GameSetup& setup) {
  // Whatever escapes the game ends the run with its message, never with an abort.
  try {
    return RunGuarded(options, setup);
  } catch (const ContentError& e) {
    LogError("{}", e.what());
    return 2;
  } catch (const std::exception& e) {
    LogError("stopped: {}", e.what());
    return 70;
  } catch (...) {
    LogError("stopped by an unknown error");
    return 70;
  }
}

}  // namespace tellomi
