/*
 * Drives the in-game HUD: SetUp fills it for a level and shows the parts its mode needs, then the
 * level code feeds it targets, rounds, time and rope length. Movement over several frames, such as
 * the round bar and the start countdown, runs as sequences on the HUD object, so those are started
 * only while it is active in the hierarchy. The in-level skip uses the level controller's
 * `isWaiting` as a lock from the press until the advertisement's result. Scene references may be
 * null, and the setters then leave that part alone. The fast-forward control only switches the
 * crowd's speed through the HUD instance.
 */
#include "screens/game_ui.h"

#include <algorithm>
#include <string>
#include <utility>

#include "figures/human_controller.h"
#include "flow/controller.h"
#include "flow/navigator.h"
#include "level/game_services.h"
#include "level/game_controller.h"
#include "level/level_map.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "presentation/localisation.h"
#include "presentation/sound_manager.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "services/master_control.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(GameUI);
TELLOMI_REGISTER_COMPONENT(FastForwardControl);

namespace {

void SetText(ui::Text* label, std::string text) {
  if (label) label->text = std::move(text);
}

void SetShown(GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

}  // namespace

// `levelData` and `previousData` are left out on purpose: they belong to the running game, not to
// the scene's settings.
void GameUI::Fields(FieldVisitor& v) {
  v("levelText", levelText);
  v("levelSub", levelSub);
  v("premiumImg", premiumImg);
  v("targetText", targetText);
  v("targetText2", targetText2);
  v("targetAni", targetAni);
  v("levelMarks", levelMarks);
  v("levelMarkHolder", levelMarkHolder);
  v("progressBar", progressBar);
  v("currentChallengeRound", currentChallengeRound);
  v("currentTotalRound", currentTotalRound);
  v("red", red);
  v("black", black);
  v("roundObj", roundObj);
  v("lockSprite", lockSprite);
  v("unlockSprite", unlockSprite);
  v("timeObj", timeObj);
  v("startTimerObj", startTimerObj);
  v("replayBtn", replayBtn);
  v("timeImg", timeImg);
  v("timeColors", timeColors);
  v("startTimerText", startTimerText);
  v("timerText", timerText);
  v("adPanel", adPanel);
}

bool GameUI::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Active") return arg.probe || (Active(), true);
  if (method == "Deactive") return arg.probe || (Deactive(), true);
  if (method == "Show") return arg.probe || (Show(), true);
  if (method == "Hide") return arg.probe || (Hide(), true);
  if (method == "Clean") return arg.probe || (Clean(), true);
  if (method == "SkipLevelIngame") return arg.probe || (SkipLevelIngame(), true);
  if (method == "OnRewardedSkip") return arg.probe || (OnRewardedSkip(), true);
  if (method == "FastForward") return arg.probe || (FastForward(), true);
  if (method == "SetNormalSpeed") return arg.probe || (SetNormalSpeed(), true);
  return Component::Call(method, arg);
}

// Claims two separate instance slots, one as GameUI and one as LevelHud, so callers can reach the
// same object through either type. OnDestroy has to release both.
void GameUI::Awake() {
  if (!SingleInstance<GameUI>::ClaimInstance())
    LogWarn("GameUI: a second HUD was created; the first stays");
  SingleInstance<LevelHud>::ClaimInstance();
}

void GameUI::OnDestroy() {
  SingleInstance<GameUI>::ReleaseInstance();
  SingleInstance<LevelHud>::ReleaseInstance();
}

void GameUI::ShowLevelSub(const std::string& fallback) {
  if (!levelSub) return;
  // Through a language label, so a language change while the level plays reaches it too.
  auto* label = levelSub->Object().GetComponent<LanguageComponent>();
  // The label is created and handed to the language manager once, on the first level; later levels
  // only change its key and default text.
  if (!label) {
    label = levelSub->Object().AddComponent<LanguageComponent>();
    label->text = levelSub;
    if (LanguageManager* manager = LanguageManager::Instance()) manager->AddComponent(label);
  }
  label->key = LevelSubKey(levelData->mode, levelData->level);
  label->defaultText = fallback;
  const LanguageManager* manager = LanguageManager::Instance();
  // Sets the text at once for this level. Without a language manager the map's own subtitle is
  // shown.
  levelSub->text = manager ? manager->LookUp(label->key, fallback) : fallback;
}

void GameUI::SetUp(const LevelDataPtr& data) {
  Controller* app = Controller::Instance();
  Navigator::Show(screen::game);
  // Set before the calls below, because ShowLevelSub builds its key from `levelData`. Null data
  // becomes the empty level, so the later reads need no check.
  levelData = data ? data : LevelData::None();
  const GameController* level = GameController::Instance();
  LevelMap* map = level ? level->levelMap : nullptr;

  SetText(levelText, "LEVEL " + std::to_string(levelData->level));
  ShowLevelSub(map ? map->levelSub : std::string());
  UpdateTarget(0, map ? map->totalManRequire : 0);
  const int chapter = app ? app->currentChapter : 0;
  SetShown(premiumImg, ReadInt(KeyOf(PrefId::ChapterPremium, chapter)) == 1);

  SetShown(startTimerObj, false);
  SetShown(timeObj, false);
  SetShown(roundObj, levelData->mode == GameMode::Challenge);
  SetShown(replayBtn, true);
  switch (levelData->mode) {
    case GameMode::Challenge: {
      const int rounds = map ? map->GetTotalRound() : 1;
      // UpdateRound reads the total for the bar and for the loop over locked dots, so it must be
      // set before that call.
      currentTotalRound = rounds;
      ShowDots(rounds);
      currentChallengeRound = 0;
      UpdateRound(0);
      break;
    }
    case GameMode::Time:
      SetShown(replayBtn, false);
      break;
    case GameMode::Limit:
      SetShown(timeObj, true);
      break;
    case GameMode::Normal:
      break;
  }
}

// Takes the width of all dots but two from the spread and shares the rest among the gaps. For 3
// rounds: 376.2 - (102 - 68) = 342.2, over 2 gaps gives 171.1. One round or fewer has no gap and
// would divide by zero, hence the early return.
float GameUI::DotSpacing(int rounds) {
  if (rounds <= 1) return 0;
  return (kDotSpreadWidth - (kDotWidth * rounds - 2 * kDotWidth)) / static_cast<float>(rounds - 1);
}

void GameUI::ShowDots(int rounds) {
  for (size_t i = 0; i < levelMarks.size(); ++i)
    if (levelMarks[i]) levelMarks[i]->Object().SetActive(static_cast<int>(i) < rounds);
  if (levelMarkHolder) levelMarkHolder->spacing.x = DotSpacing(rounds);
}

void GameUI::Active() {
  // The background's event decoration has no service yet; nothing to turn off.
  Object().SetActive(true);
}

void GameUI::Deactive() {
  Object().SetActive(false);
}

void GameUI::Show() {
  Active();
  // A parent may still be inactive after Active, and then the opening animation is left out.
  if (Object().ActiveInHierarchy()) StartSequence(Opening());
}

Sequence GameUI::Opening() {
  co_await NextFrame{};
  if (targetAni) targetAni->Play("board_text_ani");
}

void GameUI::Clean() {
  if (GameController* level = GameController::Instance()) level->canDrag = true;
}

void GameUI::UpdateTarget(int current, int total) {
  const std::string text = std::to_string(current) + "/" + std::to_string(total);
  SetText(targetText2, text);
  SetText(targetText, text);
  if (targetAni && targetAni->Controller()) targetAni->Play("board_text_ani");
}

void GameUI::UpdateRound(int currentRound) {
  currentChallengeRound = currentRound;
  LogInfo("UPDATE ROUND {}", currentRound);
  const int r = currentRound;
  // A round outside the dots changes no dot of its own, and neither does an empty slot in the
  // list.
  if (r >= 0 && r < static_cast<int>(levelMarks.size()) && levelMarks[size_t(r)]) {
    ui::Image* dot = levelMarks[size_t(r)];
    if (Object().ActiveInHierarchy()) {
      // DotSequence counts rounds from 1, hence the `r + 1`; it takes the 1 off again for the bar.
      StartSequence(DotSequence(dot, r + 1));
    } else {
      dot->color = red;
      // One round has no distance to cover: the bar stays empty.
      if (progressBar)
        progressBar->fillAmount =
            currentTotalRound > 1 ? static_cast<float>(r) / (currentTotalRound - 1) : 0.0f;
    }
  }
  // Dots after the current round go back to locked, which also clears what an earlier level left
  // on them.
  for (int i = r + 1; i < currentTotalRound && i < static_cast<int>(levelMarks.size()); ++i)
    if (levelMarks[size_t(i)]) levelMarks[size_t(i)]->sprite = lockSprite;
}

// Slides the bar from where it stands to the round's place, and only then swaps the dot to the
// unlocked picture. With 3 rounds, `round` 2 aims at 1 / 2, the middle of the bar.
Sequence GameUI::DotSequence(ui::Image* dot, int round) {
  dot->sprite = lockSprite;
  const float target =
      currentTotalRound > 1 ? static_cast<float>(round - 1) / (currentTotalRound - 1) : 0.0f;
  const float start = progressBar ? progressBar->fillAmount : 0.0f;
  float t = 0;
  while (t < 1) {
    if (progressBar) progressBar->fillAmount = start + t * (target - start);
    // Three units a second makes the slide last about a third of a second. Unscaled time keeps
    // that length when the game's time scale changes.
    t += 3 * GetScene().GetClock().UnscaledDeltaTime();
    co_await NextFrame{};
  }
  // The loop stops short of the end value, so the exact target is set here.
  if (progressBar) progressBar->fillAmount = target;
  dot->sprite = unlockSprite;
}

void GameUI::StartCountDown(std::function<void(bool)> action) {
  if (!Object().ActiveInHierarchy()) {
    LogWarn("GameUI: the start countdown needs the HUD showing");
    return;
  }
  StartSequence(CountDown(std::move(action)));
}

Sequence GameUI::CountDown(std::function<void(bool)> action) {
  co_await NextFrame{};
  // Level number 0 marks no real level and never counts as a replay.
  const bool replay =
      previousData && previousData->level != 0 && levelData && previousData->Equals(*levelData);
  if (replay) {
    if (action) action(false);
  } else {
    previousData = levelData;
    SetShown(startTimerObj, true);
    // The number is lowered before it is shown, so the label reads 2, 1 and 0, one second each.
    for (float t = 3; t > 0;) {
      t -= 1;
      SetText(startTimerText, std::to_string(static_cast<int>(t)));
      co_await WaitSeconds{1};
    }
    SetShown(startTimerObj, false);
    if (action) action(false);
  }
  // Reached after `action` has been called in both branches, so a HUD without a timer object still
  // starts the level.
  if (!timeObj) co_return;
  timeObj->SetActive(true);
  Transform& tr = timeObj->GetTransform();
  tr.SetLocalScale({0, 0, 1});
  while (tr.LocalScale().x < 0.99f) {
    // Each frame covers 24% of the distance left: 0.24, then 0.4224, and so on. It nears 1 without
    // reaching it, so the loop ends at 0.99, after about 17 frames, and the line below it sets
    // exactly 1.
    const float s = tr.LocalScale().x + 0.24f * (1 - tr.LocalScale().x);
    tr.SetLocalScale({s, s, 1});
    co_await NextFrame{};
  }
  tr.SetLocalScale({1, 1, 1});
}

int GameUI::TimeColorIndex(float time) {
  // Float arithmetic on purpose: 0.76 must count as above three quarters.
  const float percent = time * 100.0f;
  // The cast drops the fraction before the whole-number division. Full time gives 99 / 25 = 3 and
  // index 0; 0.75 gives 74 / 25 = 2 and index 1; 0.5 gives index 2; 0.25 gives index 3. The clamp
  // holds values outside 0 to 1 within the four entries.
  const int k = static_cast<int>(percent - 1.0f) / 25;
  return std::clamp(3 - k, 0, 3);
}

void GameUI::SetMeter(float time) {
  if (!timeImg) return;
  timeImg->fillAmount = time;
  const int index = TimeColorIndex(time);
  // With fewer colours set in the scene than the index asks for, the old colour stays.
  if (index < static_cast<int>(timeColors.size())) timeImg->color = timeColors[size_t(index)];
}

void GameUI::SetTimer(int second, float time) {
  SetText(timerText, std::to_string(second));
  SetMeter(time);
}

void GameUI::SetLength(float meter, float time) {
  // Four shown metres to a unit, cut to a whole number: 2.6 units read "10m".
  SetText(timerText, std::to_string(static_cast<int>(meter * 4)) + "m");
  SetMeter(time);
}

void GameUI::SkipLevelIngame() {
  GameController* level = GameController::Instance();
  // A second press while a skip is pending ends here.
  if (!level || level->isWaiting) return;
  level->isWaiting = true;
  if (SoundManager* sound = SoundManager::Instance()) sound->StopSFX();
  const Controller* app = Controller::Instance();
  if (app && app->isTest) {
    OnRewardedSkip();
    return;
  }
  ads::ShowRewardedAd([](bool rewarded) {
    GameUI* hud = GameUI::Instance();
    if (rewarded && hud) {
      hud->OnRewardedSkip();
    } else if (GameController* lc = GameController::Instance()) {
      // Without a reward the lock must be lifted, or the skip button would stay dead for the rest
      // of the level.
      lc->isWaiting = false;
    }
  });
}

void GameUI::OnRewardedSkip() {
  Controller* app = Controller::Instance();
  GameController* level = GameController::Instance();
  if (app) app->SetRewardUser();
  if (!level) return;
  // Number and mode are copied before StopCorou and NextLevel, so the records and the logged event
  // all name the level being skipped.
  const int number = level->currentLevel;
  const GameMode mode =
      level->selectedLevelData ? level->selectedLevelData->mode : GameMode::Normal;
  {
    PrefBatch batch;
    Prefs().SaveStateLevel(number, PrefInfo1::kLevelSkipped);
    Prefs().SetTotalSkipLevel(1);
    Prefs().SetCurrentLevel(number, mode);
  }
  level->StopCorou();
  level->isWaiting = false;
  game_services::LogEvent("skip_level_" + Controller::convertLv(number));
  if (app) app->NextLevel();
}

void GameUI::FastForward() {
  if (HumanController* crowd = HumanController::Instance())
    crowd->speed = HumanController::kFastSpeed;
}

void GameUI::SetNormalSpeed() {
  if (HumanController* crowd = HumanController::Instance())
    crowd->speed = HumanController::kDefaultSpeed;
}

void FastForwardControl::OnPointerDown(const PointerEvent&) {
  if (GameUI* hud = GameUI::Instance()) hud->FastForward();
}

void FastForwardControl::OnPointerUp(const PointerEvent&) {
  if (GameUI* hud = GameUI::Instance()) hud->SetNormalSpeed();
}

void FastForwardControl::OnDisable() {
  // A hold cut short by the HUD hiding must not leave the figures fast.
  if (GameUI* hud = GameUI::Instance()) hud->SetNormalSpeed();
}

}  // namespace tellomi
