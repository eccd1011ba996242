/*
 * Shows the list of challenge modes and fills in each mode's progress. Show switches the shared
 * top bar to its menu form, has the buttons reread their saved progress, and then activates the
 * list. A button's click passes its mode to HomeController, while leaving the list hides it and
 * shows home.
 */
#include "screens/challenge_menu.h"

#include <string>

#include "flow/controller.h"
#include "level/level_rules.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/prefs.h"
#include "screens/home_controller.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(ChallengeButtonManager);
TELLOMI_REGISTER_COMPONENT(ModeButton);

void ChallengeButtonManager::Fields(FieldVisitor& v) {
  v("_transform", _transform);
  v("buttons", buttons);
}

bool ChallengeButtonManager::Call(std::string_view method, const MessageArg& arg) {
  // A probe just asks whether the name is known: it gets true and nothing runs. Otherwise the
  // comma expression runs the method and yields true.
  if (method == "Show") return arg.probe || (Show(), true);
  if (method == "Hide") return arg.probe || (Hide(), true);
  if (method == "ToHome") return arg.probe || (ToHome(), true);
  if (method == "OnBack") return arg.probe || (OnBack(), true);
  if (method == "Active") return arg.probe || (Active(), true);
  if (method == "Deactive") return arg.probe || (Deactive(), true);
  return Component::Call(method, arg);
}

void ChallengeButtonManager::Awake() {
  ClaimInstance();
  if (!_transform) _transform = &Object();
}

void ChallengeButtonManager::OnDestroy() {
  ReleaseInstance();
}

void ChallengeButtonManager::Show() {
  if (Controller* app = Controller::Instance(); app && app->topUI) {
    GameObject* top = app->topUI;
    top->SetActive(true);
    // The top bar's children are found by position, child 0 for the menu form and child 1 for
    // home, so reordering them in the scene breaks this.
    if (GameObject* home = top->Child(1)) home->SetActive(false);
    if (GameObject* menu = top->Child(0)) menu->SetActive(true);
  }
  for (ModeButton* button : buttons)
    if (button) button->SetUp();
  Active();
}

void ChallengeButtonManager::Hide() {
  // Under an inactive parent the list's own active flag is left as it was.
  if (Object().ActiveInHierarchy()) Object().SetActive(false);
}

void ChallengeButtonManager::ToHome() {
  Hide();
  if (Controller* app = Controller::Instance(); app && app->homeController)
    app->homeController->Show();
}

void ChallengeButtonManager::Active() {
  Object().SetActive(true);
}

void ChallengeButtonManager::Deactive() {
  Object().SetActive(false);
}

void ModeButton::Fields(FieldVisitor& v) {
  v("mode", mode);
  v("completeMark", completeMark);
  v("_transform", _transform);
  v("levelText", levelText);
  v("progressImg", progressImg);
  v("lockMark", lockMark);
  v("lockText", lockText);
}

bool ModeButton::Call(std::string_view method, const MessageArg& arg) {
  if (method == "PlayNow") return arg.probe || (PlayNow(), true);
  if (method == "SetUp") return arg.probe || (SetUp(), true);
  return Component::Call(method, arg);
}

void ModeButton::SetUp() {
  const int done = Prefs().GetCurrentLevel(mode);
  const int total = Controller::GetTotalLevel(mode);
  // The cast keeps the fraction: 3 of 12 gives 0.25, where integer division would give 0. A mode
  // without levels gets 0, so it is not marked complete.
  const float fill = total > 0 ? static_cast<float>(done) / total : 0;
  if (levelText) levelText->text = std::to_string(done) + "/" + std::to_string(total);
  if (progressImg) progressImg->fillAmount = fill;
  if (completeMark) completeMark->SetActive(fill >= 1);
  const int threshold = HomeController::ChallengeThreshold(mode);
  if (lockMark) lockMark->SetActive(HomeController::IsChallengeLocked(mode));
  if (lockText) lockText->text = "FINISH " + std::to_string(threshold) + " LEVELS";
}

void ModeButton::PlayNow() {
  if (HomeController* home = HomeController::Instance()) home->PlayChallenge(mode);
}

}  // namespace tellomi
