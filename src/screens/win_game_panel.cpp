#include "screens/win_game_panel.h"

#include "flow/controller.h"
#include "level/game_controller.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "progress/pref_info.h"
#include "progress/prefs.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(WinGamePanel);

void WinGamePanel::Fields(FieldVisitor& v) {
  v("listStarUI", listStarUI);
  v("earnedCoin", earnedCoin);
}

bool WinGamePanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnNextLevelButton") return OnNextLevelButton(), true;
  if (method == "OnClickReplayButton") return OnClickReplayButton(), true;
  return Component::Call(method, arg);
}

void WinGamePanel::Active() {
  Controller* app = Controller::Instance();
  GameController* level = GameController::Instance();
  if (app) app->current = screen::win;
  Object().SetActive(true);
  if (!level) return;
  level->totalCoin = PrefInfo::GetCoin();
  const LevelDataPtr& data = level->selectedLevelData;
  const GameMode mode = data ? data->mode : GameMode::Normal;
  const int before = Prefs().GetStar(level->currentLevel, mode);
  earnedCoin = before < level->star ? 5 * (level->star - before) : 0;
  if (earnedCoin > 0) PrefInfo::SetCoin(PrefInfo::GetCoin() + earnedCoin);
  Prefs().SetStarOfLevel(level->currentLevel, level->star, mode);
  for (size_t i = 0; i < listStarUI.size(); ++i)
    if (listStarUI[i]) listStarUI[i]->SetActive(static_cast<int>(i) < level->star);
  LogInfo("win: level {} stars {} coins +{}", level->currentLevel, level->star, earnedCoin);
}

void WinGamePanel::Deactive() {
  earnedCoin = 0;
  for (GameObject* s : listStarUI)
    if (s) s->SetActive(false);
  Object().SetActive(false);
}

void WinGamePanel::Close() {
  StopAllSequences();
  Deactive();
}

void WinGamePanel::OnNextLevelButton() {
  if (GameController* level = GameController::Instance()) level->StopCorou();
  if (Controller* app = Controller::Instance()) app->NextLevel();
  Deactive();
}

void WinGamePanel::OnClickReplayButton() {
  if (Controller* app = Controller::Instance()) app->Retry();
  Deactive();
}

}  // namespace tellomi
