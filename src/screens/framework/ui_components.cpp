/*
 * Small scene components for menus and dialogs, driven by pointer presses or by methods called by
 * name. Several only raise an animator flag and leave the rest to the animation. UIManager shows
 * the coin count and hands its switches to SoundSwitches, and UIController swaps the home object
 * for another screen.
 */
#include "screens/framework/ui_components.h"

#include <string>

#include "platform/animation/animator.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "presentation/sound_manager.h"
#include "progress/pref_info.h"
#include "screens/dialogs.h"
#include "screens/shop_panel.h"

namespace tellomi {

// Registration makes these types known to the scene registry.
TELLOMI_REGISTER_COMPONENT(ButtonUI);
TELLOMI_REGISTER_COMPONENT(ButtonAnim);
TELLOMI_REGISTER_COMPONENT(OnClickImgOG);
TELLOMI_REGISTER_COMPONENT(BallUIController);
TELLOMI_REGISTER_COMPONENT(UIManager);
TELLOMI_REGISTER_COMPONENT(UIController);
TELLOMI_REGISTER_COMPONENT(NavigationBar);
TELLOMI_REGISTER_COMPONENT(TopButton);
TELLOMI_REGISTER_COMPONENT(BackButton);

namespace {

void SetShown(GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

}  // namespace

bool ButtonUI::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Sfx") return arg.probe || (Sfx(), true);
  return Component::Call(method, arg);
}

void ButtonUI::Sfx() {
  if (SoundManager* sound = SoundManager::Instance()) sound->ButtonSfx();
}

void ButtonAnim::Start() {
  anim = Object().GetComponent<Animator>();
}

void ButtonAnim::OnPointerDown(const PointerEvent&) {
  // Covers a press that comes before Start, or an animator that was not there at that time.
  if (!anim) anim = Object().GetComponent<Animator>();
  if (anim) anim->SetBool("Active", true);
}

void OnClickImgOG::OnPointerDown(const PointerEvent&) {
  GameObject* parent = Object().Parent();
  // RatePanel inherits Deactive from PanelInterface, so this raises the Close flag and ClosePanel
  // follows at the animation's end. A parent without a RatePanel makes the press do nothing.
  if (RatePanel* rate = parent ? parent->GetComponent<RatePanel>() : nullptr) rate->Deactive();
}

void BallUIController::Fields(FieldVisitor& v) {
  v("id", id);
  v("nextBall", nextBall);
}

bool BallUIController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "ActiveNextBall") return arg.probe || (ActiveNextBall(), true);
  return Component::Call(method, arg);
}

void BallUIController::ActiveNextBall() {
  // A ball with no successor ends the chain here.
  if (!nextBall) return;
  if (Animator* a = nextBall->Object().GetComponent<Animator>()) a->SetBool("Active", true);
}

void UIManager::Fields(FieldVisitor& v) {
  v("shopPanel", shopPanel);
  v("coinText", coinText);
  v("sfxOff", sfxOff);
  v("sfxOn", sfxOn);
  v("soundOff", soundOff);
  v("SoundOn", SoundOn);
}

bool UIManager::Call(std::string_view method, const MessageArg& arg) {
  if (method == "UpdateCoin") return arg.probe || (UpdateCoin(), true);
  if (method == "OnClickSoundOn") return arg.probe || (OnClickSoundOn(), true);
  if (method == "OnClickSoundOff") return arg.probe || (OnClickSoundOff(), true);
  if (method == "OnClickSfxOn") return arg.probe || (OnClickSfxOn(), true);
  if (method == "OnClickSfxOff") return arg.probe || (OnClickSfxOff(), true);
  if (method == "DisplayButtonPause") return arg.probe || (DisplayButtonPause(), true);
  return Component::Call(method, arg);
}

// Refreshes the coin text only; the switch pairs keep their scene state until DisplayButtonPause
// or a click.
void UIManager::Start() {
  UpdateCoin();
}

void UIManager::UpdateCoin() {
  // The text is a snapshot of the stored coins, so whoever changes them must call UpdateCoin
  // again.
  if (coinText) coinText->text = std::to_string(PrefInfo::GetCoin());
}

// The handlers are named after the button that was clicked, not the result: the on button shows
// while music plays, so clicking it turns the music off. The other three follow the same rule.
void UIManager::OnClickSoundOn() {
  Switches().MusicOff();
}

void UIManager::OnClickSoundOff() {
  Switches().MusicOn();
}

void UIManager::OnClickSfxOn() {
  Switches().SfxOff();
}

void UIManager::OnClickSfxOff() {
  Switches().SfxOn();
}

void UIManager::DisplayButtonPause() {
  // Switches() builds a fresh set from the current pointers on each call, so nothing has to be
  // kept in sync.
  Switches().Display();
}

void UIController::Fields(FieldVisitor& v) {
  v("home", home);
  v("inGame", inGame);
  v("selectChapter", selectChapter);
  v("shopPanel", shopPanel);
}

bool UIController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickPlayBtn") return arg.probe || (OnClickPlayBtn(), true);
  if (method == "OnClickSelectChapterBtn") return arg.probe || (OnClickSelectChapterBtn(), true);
  if (method == "OnClickShopBtn") return arg.probe || (OnClickShopBtn(), true);
  return Component::Call(method, arg);
}

// Home is hidden first, then the target is shown; an unassigned object is skipped. None of these
// three handlers shows home again or hides another target, so the way back is up to other code.
void UIController::OnClickPlayBtn() {
  SetShown(home, false);
  SetShown(inGame, true);
}

void UIController::OnClickSelectChapterBtn() {
  SetShown(home, false);
  SetShown(selectChapter, true);
}

void UIController::OnClickShopBtn() {
  SetShown(home, false);
  SetShown(shopPanel, true);
}

}  // namespace tellomi
