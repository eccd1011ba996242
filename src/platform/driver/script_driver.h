#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tellomi {

class Scene;

// Plays a JSON script of steps against a running scene, one frame at a time. See
// docs/driver.md for the format. Steps that take time (waits, drags, holds) span frames; the
// rest run between frames, in order.
class ScriptDriver {
 public:
  ScriptDriver();
  ~ScriptDriver();

  // Throws ContentError with the file and the step number.
  void Load(const std::string& path);
  void LoadFromStream(std::istream& in, const std::string& name);

  // Store values and the wall clock the script wants before the game starts.
  void ApplySetup();

  // Runs the steps due before the next frame; false once the script is over (or failed).
  bool BeforeFrame(Scene& scene, double frameDt);

  bool Failed() const { return failed_; }
  const std::string& Failure() const { return failure_; }
  // Whether any step takes a screenshot, so a headless run must draw.
  bool WantsScreenshots() const;
  // Screenshot requests the app serves after drawing the frame.
  std::vector<std::string> TakeScreenshotRequests();

  // Game-side steps: {"name": args}. The handler returns an error text, empty when fine.
  using StepHandler = std::function<std::string(const nlohmann::json& args, Scene& scene)>;
  static void RegisterStep(const std::string& name, StepHandler handler);
  // Game-side header keys ("name": value), applied by ApplySetup before the scene exists. The
  // handler returns an error text, empty when fine.
  using HeaderHandler = std::function<std::string(const nlohmann::json& value)>;
  static void RegisterHeader(const std::string& name, HeaderHandler handler);

 private:
  struct Impl;
  bool RunStep(Scene& scene, double frameDt);
  void Fail(const std::string& message);

  std::unique_ptr<Impl> impl_;
  bool failed_ = false;
  std::string failure_;
};

}  // namespace tellomi
