/*
 * Runs the shop, where skins are bought with coins or put on, and free coins are given for a
 * watched advertisement. ShopPanel clones one button per skin from a template and keeps them in a
 * list whose index equals the skin id. A click goes to ButtonShop::OnClick, which changes the
 * stored skin and coins and then asks the panel to repaint its buttons. Repainting has a fixed
 * order: Check resets every button, then SetCurrentSkinButton marks the worn one. The preview
 * pictures come from SpriteManager, which has to be awake before the buttons are built.
 */
#include "screens/shop_panel.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "flow/controller.h"
#include "flow/navigator.h"
#include "level/game_services.h"
#include "platform/content/scene_io.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "presentation/localisation.h"
#include "presentation/sound_manager.h"
#include "progress/pref_info.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "screens/coins/coins.h"
#include "screens/dialogs.h"
#include "services/master_control.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(SpriteManager);
TELLOMI_REGISTER_COMPONENT(ButtonShop);
TELLOMI_REGISTER_COMPONENT(ShopController);
TELLOMI_REGISTER_COMPONENT(ShopPanel);

namespace {

// Neither pointer owns its object. Awake sets them and OnDestroy clears them, but only if they
// still point to the object being destroyed.
SpriteManager* sprites = nullptr;
ShopPanel* shop = nullptr;

void SetShown(GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

void ButtonSound() {
  if (SoundManager* sound = SoundManager::Instance()) sound->ButtonSfx();
}

// Shows a message in the controller's shared box and does nothing when there is no controller or
// box.
void Say(const std::string& title, const std::string& text) {
  Controller* app = Controller::Instance();
  if (MessageController* box = app ? app->restoreSuccess : nullptr) box->SetUp(title, text);
}

// The worn skin changed: the home screen's group follows.
void SkinChanged() {
  if (Services().skinChanged) Services().skinChanged();
}

std::string UseLabel() {
  const LanguageManager* language = LanguageManager::Instance();
  return language ? language->LookUp("use", "USE") : "USE";
}

// The "+" beside the coin counter: the shop's own link, else the top bar's.
ui::Button* CoinPlus(ui::Button* own) {
  if (own) return own;
  const Controller* app = Controller::Instance();
  return app ? app->coinPlus : nullptr;
}

// Skin buttons stand in a grid of three columns under their parent.
constexpr int kColumns = 3;
// Distance between neighbouring button positions; SetUp multiplies it by column and row.
constexpr float kCellWidth = 250;
constexpr float kCellHeight = 272;

}  // namespace

// --- SpriteManager ---

SpriteManager* SpriteManager::Instance() {
  return sprites;
}

// Static, so callers need no manager at hand. No live manager, a negative id and an id past the
// end all give an empty string.
std::string SpriteManager::Preview(int id) {
  if (!sprites || id < 0 || id >= static_cast<int>(sprites->skinPreviews.size())) return {};
  return sprites->skinPreviews[static_cast<size_t>(id)];
}

void SpriteManager::Awake() {
  sprites = this;
}

void SpriteManager::OnDestroy() {
  if (sprites == this) sprites = nullptr;
}

// --- ButtonShop ---

void ButtonShop::Fields(FieldVisitor& v) {
  v("id", id);
  v("price", price);
  v("preview", preview);
  v("useTxt", useTxt);
  v("usingTxt", usingTxt);
  v("coinImg", coinImg);
  v("backGroundBtn", backGroundBtn);
  v("white", white);
  v("green", green);
  v("gray", gray);
}

// Names are matched exactly as spelled, "FreeCoinRewrad" included, so a sender must use the same
// spelling. A probe only asks whether the name is known.
bool ButtonShop::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClick") return arg.probe || (OnClick(), true);
  if (method == "FreeCoinRewrad") return arg.probe || (FreeCoinRewrad(), true);
  return Component::Call(method, arg);
}

// Returns a button to its ordinary state for skin x: the use label when owned, or else the price
// with the coin picture. It also undoes all that SetCurrentSkinButton hid or disabled, so the worn
// button must be marked after this call, not before.
void ButtonShop::Check(int x, const std::vector<int>& priceSkin) {
  // An x outside the price list gets price 0 instead of reading past its end.
  price = x >= 0 && x < static_cast<int>(priceSkin.size()) ? priceSkin[static_cast<size_t>(x)] : 0;
  const bool owned = Prefs().GetSkin(x);
  if (useTxt) useTxt->text = owned ? UseLabel() : std::to_string(price);
  SetShown(coinImg, !owned);
  if (backGroundBtn) backGroundBtn->sprite = owned ? white : green;
  SetShown(usingTxt, false);
  if (useTxt) useTxt->Object().SetActive(true);
  if (auto* b = Object().GetComponent<ui::Button>()) b->interactable = true;
}

// Marks this button as the worn skin and makes it unclickable, so the skin in use cannot be chosen
// again.
void ButtonShop::SetCurrentSkinButton() {
  // Not just display: marking skin 0 as worn also writes 0 to the stored trial value.
  if (id == 0) WriteInt(KeyOf(PrefId::FreeTrialSkin), 0);
  if (useTxt) useTxt->Object().SetActive(false);
  SetShown(coinImg, false);
  SetShown(usingTxt, true);
  if (auto* b = Object().GetComponent<ui::Button>()) b->interactable = false;
}

// An owned skin is put on at no cost; one not owned is paid for first. Without a live panel the
// purchase still goes through and only the repaint is skipped.
void ButtonShop::OnClick() {
  ButtonSound();
  ShopPanel* panel = ShopPanel::Instance();
  if (Prefs().GetSkin(id)) {
    PrefInfo::SetHumanSkinID(id);
    SkinChanged();
    if (panel) panel->UpdateButton();
    return;
  }
  // Having exactly the price is enough: balance 100 and price 100 leave 0, which is not negative.
  // With 99 the result is -1 and the message appears.
  if (coins::Balance() - price < 0) {
    Say("Message", "Not enough coin");
    return;
  }
  {
    // The coins, the skin and the end of a trial are one purchase: saved together or not at all.
    PrefBatch batch;
    WriteInt(KeyOf(PrefId::FreeTrialSkin), 0);
    if (!coins::Spend(price)) return;
    Prefs().SaveSkin(id);
    PrefInfo::SetHumanSkinID(id);
  }
  // The block above has closed the batch, so the counter, the skin listeners and the buttons are
  // updated after the purchase is complete.
  ShopPanel::ShowBalance();
  SkinChanged();
  if (panel) panel->UpdateButton();
  game_services::LogEvent("shop_ball_" + std::to_string(id));
}

void ButtonShop::FreeCoinRewrad() {
  ButtonSound();
  // The callback captures nothing and looks up the controller afresh, so it does not depend on
  // this button still existing when the advertisement ends. An unfinished advertisement pays
  // nothing.
  ads::ShowRewardedAd([](bool watched) {
    if (!watched) return;
    if (Controller* app = Controller::Instance()) app->SetRewardUser();
    coins::Add(ShopPanel::kFreeCoins);
    ShopPanel::ShowBalance();
  });
}

// --- ShopPanel ---

ShopPanel* ShopPanel::Instance() {
  return shop;
}

void ShopPanel::Awake() {
  shop = this;
}

void ShopPanel::OnDestroy() {
  if (shop == this) shop = nullptr;
}

void ShopPanel::Fields(FieldVisitor& v) {
  v("totalSkin", totalSkin);
  v("priceSkin", priceSkin);
  v("parentOfButton", parentOfButton);
  v("button", button);
  v("listBuyCoinButton", listBuyCoinButton);
  v("shopBall", shopBall);
  v("shopCoin", shopCoin);
  v("ballButton", ballButton);
  v("coinButton", coinButton);
  v("coinPlus", coinPlus);
  v("currentSkin", currentSkin);
  v("coinPage", coinPage);
}

bool ShopPanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Close") return arg.probe || (Close(), true);
  if (method == "OnClickBallBtn") return arg.probe || (OnClickBallBtn(), true);
  if (method == "OnClickCoinBtn") return arg.probe || (OnClickCoinBtn(), true);
  if (method == "UpdateButton") return arg.probe || (UpdateButton(), true);
  return Panel::Call(method, arg);
}

void ShopPanel::Init() {
  // Shown first: the previews come from a component that wakes with the panel.
  Object().SetActive(true);
  // The panel is already active here, so after a logged failure it stays open with the buttons
  // built so far.
  try {
    SetUp();
  } catch (const std::exception& e) {
    LogError("shop: {}", e.what());
  }
}

void ShopPanel::SetUp() {
  // The "+" is disabled while the shop is open; Deactive enables it again.
  if (ui::Button* plus = CoinPlus(coinPlus)) plus->interactable = false;
  // Each opening starts on the skin page, whichever page was showing before. This also plays the
  // button sound.
  OnClickBallBtn();
  Navigator::Show(screen::shop);
  currentSkin = PrefInfo::GetHumanSkinID();
  if (parentOfButton && button) {
    // Starts at the current list size, so reopening builds only what is missing. With totalSkin 12
    // the first opening makes ids 0 to 11 and the next makes none.
    for (int id = static_cast<int>(list.size()); id < totalSkin; ++id) {
      GameObject* clone = CloneObject(button, parentOfButton, "Skin" + std::to_string(id));
      clone->SetActive(true);
      if (auto* rect = clone->GetComponent<ui::RectTransform>()) {
        // Column 1 sits at x = 0 and rows go downwards. Id 4 is in column 1 and row 1, at (0,
        // -272); id 2 is in column 2 and row 0, at (250, 0).
        rect->anchoredPosition = {(static_cast<float>(id % kColumns) - 1) * kCellWidth,
                                  -static_cast<float>(id / kColumns) * kCellHeight};
      }
      auto* b = clone->GetComponent<ButtonShop>();
      // Caught and logged in Init. The check keeps null entries out of the list, whose users do
      // not test for them.
      if (!b) throw std::runtime_error("the skin button template has no ButtonShop");
      b->id = id;
      if (b->preview) b->preview->sprite = SpriteManager::Preview(id);
      if (auto* click = clone->GetComponent<ui::Button>())
        click->AddClickListener([b] { b->OnClick(); });
      b->Check(id, priceSkin);
      // Adding in id order keeps index and id equal, which ButtonOf and the Check loops depend on.
      list.push_back(b);
    }
  }
  // Buttons kept from an earlier opening need this too, since ownership or the language may have
  // changed meanwhile.
  for (size_t i = 0; i < list.size(); ++i) list[i]->Check(static_cast<int>(i), priceSkin);
  if (ButtonShop* worn = ButtonOf(currentSkin)) worn->SetCurrentSkinButton();
  if (!listBuyCoinButton.empty() && listBuyCoinButton[0]) {
    listBuyCoinButton[0]->id = 0;
    if (listBuyCoinButton[0]->useTxt) listBuyCoinButton[0]->useTxt->Object().SetActive(false);
  }
  ShowBalance();
}

void ShopPanel::Active() {
  Init();
}

// Hides the shop and gives the "+" back. Close comes through here as well, so neither way out
// leaves it disabled.
void ShopPanel::Deactive() {
  Object().SetActive(false);
  if (ui::Button* plus = CoinPlus(coinPlus)) plus->interactable = true;
}

void ShopPanel::Close() {
  Deactive();
}

// The page button left visible is the one that leads to the other page; OnClickCoinBtn mirrors
// this.
void ShopPanel::OnClickBallBtn() {
  ButtonSound();
  coinPage = false;
  SetShown(shopBall, true);
  SetShown(coinButton, true);
  SetShown(shopCoin, false);
  SetShown(ballButton, false);
}

void ShopPanel::OnClickCoinBtn() {
  ButtonSound();
  coinPage = true;
  SetShown(shopBall, false);
  SetShown(coinButton, false);
  SetShown(shopCoin, true);
  SetShown(ballButton, true);
}

// Reads the worn skin again from the store, so callers must save their change before calling.
void ShopPanel::UpdateButton() {
  currentSkin = PrefInfo::GetHumanSkinID();
  for (size_t i = 0; i < list.size(); ++i) list[i]->Check(static_cast<int>(i), priceSkin);
  if (ButtonShop* worn = ButtonOf(currentSkin)) worn->SetCurrentSkinButton();
}

// Static, so the coins can be shown even when no shop panel exists. It does nothing when the top
// bar's text cannot be reached.
void ShopPanel::ShowBalance() {
  Controller* app = Controller::Instance();
  if (ui::Text* text = app && app->coinText ? app->coinText->GetComponent<ui::Text>() : nullptr)
    text->text = std::to_string(coins::Balance());
}

// Gives null for an id without a button, so a stored skin outside the list simply leaves none
// marked as worn.
ButtonShop* ShopPanel::ButtonOf(int id) const {
  return id >= 0 && id < static_cast<int>(list.size()) ? list[static_cast<size_t>(id)] : nullptr;
}

}  // namespace tellomi
