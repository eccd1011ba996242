#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "screens/framework/panel.h"

namespace tellomi {

namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui

// The preview picture of each skin id, for the shop and the trial messages.
class SpriteManager final : public Component {
 public:
  std::vector<std::string> skinPreviews;

  static SpriteManager* Instance();
  // Empty for an id without a picture.
  static std::string Preview(int id);

  void Fields(FieldVisitor& v) override { v("skinPreviews", skinPreviews); }
  void Awake() override;
  void OnDestroy() override;
};

// One skin button of the shop, or the coin page's free-coins button.
class ButtonShop final : public Component {
 public:
  int id = 0;
  int price = 0;
  ui::Image* preview = nullptr;
  ui::Text* useTxt = nullptr;
  GameObject* usingTxt = nullptr;
  GameObject* coinImg = nullptr;
  ui::Image* backGroundBtn = nullptr;
  std::string white;
  std::string green;
  std::string gray;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void Check(int x, const std::vector<int>& priceSkin);
  void SetCurrentSkinButton();
  void OnClick();
  void FreeCoinRewrad();
};

// Marks the shop's scene objects; no behaviour.
class ShopController final : public Component {};

// The shop: a page of skins (themes) bought with coins and worn when owned, and a page of coins
// with the free coins for a rewarded advertisement.
class ShopPanel final : public Panel {
 public:
  static constexpr int kFreeCoins = 100;

  int totalSkin = 12;
  std::vector<int> priceSkin;
  GameObject* parentOfButton = nullptr;
  GameObject* button = nullptr;
  std::vector<ButtonShop*> list;
  std::vector<ButtonShop*> listBuyCoinButton;
  GameObject* shopBall = nullptr;
  GameObject* shopCoin = nullptr;
  GameObject* ballButton = nullptr;
  GameObject* coinButton = nullptr;
  ui::Button* coinPlus = nullptr;
  int currentSkin = 0;
  bool coinPage = false;

  static ShopPanel* Instance();

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void OnDestroy() override;

  void Init() override;
  void SetUp() override;
  void Active() override;
  void Deactive() override;
  void Close() override;
  void OnClickBallBtn();
  void OnClickCoinBtn();
  void UpdateButton();
  // The top bar's coin text shows the stored balance.
  static void ShowBalance();

 private:
  ButtonShop* ButtonOf(int id) const;
};

}  // namespace tellomi
