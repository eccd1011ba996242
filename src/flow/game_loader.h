#pragma once

#include <exception>
#include <memory>
#include <string>

#include "platform/content/scene_io.h"
#include "platform/scene/component.h"
#include "platform/scene/sequence.h"

namespace tellomi {

namespace ui {
class Image;
class Text;
}  // namespace ui

// The loading screen: cycles its label through "LOADING", "LOADING." ... while it loads the main
// scene a piece per frame, fills the bar, and swaps the main scene in once the bar is full.
class GameLoader final : public Component {
 public:
  ui::Text* text = nullptr;
  ui::Image* fillImg = nullptr;
  std::unique_ptr<StagedSceneLoad> async;
  std::string nextScene = "scenes/main.json";

  static constexpr float kLabelStep = 0.15f;  // seconds per label change
  static constexpr float kStartWait = 1.0f / 3;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  // A scene that fails to load ends the run as a direct start would: the error leaves the frame.
  void Update() override;

  // Starts the load again (the first one starts with the object).
  void LoadScene();
  float Fill() const;

 private:
  Sequence CycleLabel();
  Sequence Load();
  std::string word_ = "LOADING";
  SequenceHandle loading_;
  std::exception_ptr error_;
};

}  // namespace tellomi
