#pragma once

#include <string_view>
#include <vector>

#include "level/level_data.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"
#include "screens/framework/interfaces.h"

namespace tellomi {

namespace ui {
class Image;
class Text;
}  // namespace ui

class ModeButton;

// The list of challenge modes.
class ChallengeButtonManager final : public Component,
                                     public SingleInstance<ChallengeButtonManager>,
                                     public tellomi::OnBack {
 public:
  GameObject* _transform = nullptr;
  std::vector<ModeButton*> buttons;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void OnDestroy() override;

  // The top bar in its menu form, every mode's progress, then the list.
  void Show();
  void Hide();
  void ToHome();
  void OnBack() { ToHome(); }
  void Active();
  void Deactive();
};

// One challenge mode: its progress and its play button.
class ModeButton final : public Component {
 public:
  GameMode mode = GameMode::Challenge;
  GameObject* completeMark = nullptr;
  GameObject* _transform = nullptr;
  ui::Text* levelText = nullptr;
  ui::Image* progressImg = nullptr;
  // Shown while the mode's Normal-level threshold is not met.
  GameObject* lockMark = nullptr;
  ui::Text* lockText = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void SetUp();
  // The mode button's click.
  void PlayNow();
};

}  // namespace tellomi
