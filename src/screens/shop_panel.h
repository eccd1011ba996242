#pragma once

#include <string_view>

#include "platform/scene/component.h"

namespace tellomi {

// The shop (stand-in): a skins page and a coins page.
class ShopPanel final : public Component {
 public:
  bool coinPage = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void Init();
  void SetUp() { Init(); }
  void Active();
  void Deactive();
  void Close();
  void OnClickBallBtn();
  void OnClickCoinBtn();
};

namespace ui {
class Text;
}  // namespace ui

// The settings panel (stand-in): the effects and music switches are real, the rest of the
// panel comes later.
class SettingPanel final : public Component {
 public:
  GameObject* soundOffButton = nullptr;
  GameObject* soundOnButton = nullptr;
  GameObject* musicOffButton = nullptr;
  GameObject* musicOnButton = nullptr;
  ui::Text* soundText = nullptr;
  ui::Text* musicText = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  // The on button shows while the switch is on; pressing it turns the switch off.
  void OnClickSoundOffButton();
  void OnClickSoundOnButton();
  void OnClickMusicOffButton();
  void OnClickMusicOnButton();
  // The fan page's address is a setting with no built-in value, and nothing here opens a
  // browser yet: the press is logged.
  void OnClickFanpageButton();
  void OnClickCloudButton() {}

  void Active();
  void SetUp() { Active(); }
  void Deactive();
};

}  // namespace tellomi
