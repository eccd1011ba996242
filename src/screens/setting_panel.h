#pragma once

#include <string>
#include <string_view>

#include "platform/scene/component.h"
#include "screens/framework/panel.h"

namespace tellomi {

namespace ui {
class Image;
class Text;
}  // namespace ui

// The settings panel: the effects, music and vibration switches (stored, heard at once), the
// version line, the fan page and, in development builds only, the test switch.
class SettingPanel final : public Panel {
 public:
  static constexpr std::string_view kNoFanPage = "THE FAN PAGE IS NOT\nSET UP IN THIS BUILD";

  GameObject* soundOffButton = nullptr;
  GameObject* soundOnButton = nullptr;
  GameObject* musicOffButton = nullptr;
  GameObject* musicOnButton = nullptr;
  GameObject* vibrationOffButton = nullptr;
  GameObject* vibrationOnButton = nullptr;
  ui::Text* coinText = nullptr;
  ui::Text* soundText = nullptr;
  ui::Text* musicText = nullptr;
  ui::Text* vibrationText = nullptr;
  ui::Text* versionTxt = nullptr;
  ui::Text* dateTxt = nullptr;
  std::string versionString;
  std::string dateVersion;
  int last = -1;
  GameObject* testBtn = nullptr;

  static SettingPanel* Instance();

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void OnDestroy() override;

  void Active() override;
  void Init() override;
  void SetUp() override;
  void Deactive() override;
  void DisplayButton();

  void OnClickSoundOffButton();
  void OnClickSoundOnButton();
  void OnClickMusicOffButton();
  void OnClickMusicOnButton();
  void OnClickVibrationOffButton();
  void OnClickVibrationOnButton();
  void OnClickFanpageButton();
  void OnClickCloudButton() {}
  void OnClickTestBtn();
};

}  // namespace tellomi
