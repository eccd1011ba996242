/*
 * Adds two kinds of level to the common map. The timed one does its own set-up, waits for the
 * HUD's countdown, then runs a clock until enough people are saved, too many are lost or time runs
 * out. The length-limited one keeps the common set-up and adds a rope limit.
 */
#include "level/challenge_maps.h"

#include "level/game_controller.h"
#include "level/level_hud.h"
#include "level/stage_hooks.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "presentation/vibration.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(TimeLevelMap);
TELLOMI_REGISTER_COMPONENT(LimitLevelMap);

namespace {
constexpr FieldRange kSecondsRange{1, 600};
constexpr FieldRange kLengthRange{0.5, 1000};
}  // namespace

void TimeLevelMap::Fields(FieldVisitor& v) {
  LevelMap::Fields(v);
  v("targetTime", targetTime, kSecondsRange);
  v("timer", timer);
  v("didUseContinue", didUseContinue);
  v("isChecking", isChecking);
  v("canContinue", canContinue);
}

// Does not call the base set-up, so a step added there reaches timed levels only if it is repeated
// here.
void TimeLevelMap::SetUp(const LevelDataPtr& data, IOnLevelFinished* listener) {
  levelData = data;
  listenner = listener;
  Clean();
  Init();
  Attach(tempMap);
  totalSavedMan = 0;
  totalDeadMan = 0;
  killedHuman.clear();
  Active();
  canContinue = false;
  didUseContinue = false;
  timer = static_cast<float>(targetTime);
  StageHooks& stage = Stage();
  stage.ClearStage();
  stage.SetUpStage(startPos, endPos, totalMan, isStartRight, isEndRight, true, true, false);
  stage.ShowStage();
  stage.SetHouse(houseId);
  stage.SetCrowdCanGoToAmbulance(true);
  stage.SetRopeActive(false);
  // While this is true the clock stands still and deaths are not counted, so the countdown costs
  // no time.
  isChecking = true;
  // The HUD is set up after the map; its countdown starts a frame later.
  StartSequence([](TimeLevelMap* self, int run) -> Sequence {
    // The map and run number are parameters because they are copied into the coroutine; captures
    // would die with the temporary lambda at this wait.
    co_await NextFrame{};
    LevelHud* hud = LevelHud::Instance();
    auto start = [self, run](bool checking) {
      // A set-up repeated during the countdown raises run_, say from 1 to 2, so the callback still
      // holding 1 does nothing.
      if (self->run_ != run || self->IsDestroyed()) return;
      Stage().SetRopeActive(true);
      Stage().Ignite();
      self->isChecking = checking;
    };
    if (hud)
      hud->StartCountDown(start);
    else
      start(false);
  }(this, ++run_));
}

void TimeLevelMap::Update() {
  LevelMap::Update();
  if (isChecking) return;
  if (timer > 0) {
    timer -= GetScene().GetClock().DeltaTime();
    // The seconds are cut to whole numbers, so 45.9 shows as 45. With a target of 60, 45 seconds
    // left give a fraction of 0.75.
    if (LevelHud* hud = LevelHud::Instance())
      hud->SetTimer(static_cast<int>(timer > 0 ? timer : 0),
                    targetTime > 0 ? (timer > 0 ? timer : 0) / static_cast<float>(targetTime) : 0);
  }
  // Tested outside the block above, so the frame that uses up the clock also ends the run.
  if (timer <= 0) Check();
}

void TimeLevelMap::Check() {
  if (isChecking) return;
  isChecking = true;
  killedHuman = Stage().KillAllMovingHuman();
  if (!killedHuman.empty()) Vibration::Vibrate(kTimeOutVibrationMs);
  // A continue is offered on the first time-out only; Revive marks it as used and gives the full
  // time again.
  canContinue = !didUseContinue;
  totalEarnedStar = totalSavedMan < totalManRequire ? 0 : 3;
  Finish();
}

void TimeLevelMap::Revive() {
  didUseContinue = true;
  canContinue = false;
  Stage().ReviveHumen(killedHuman);
  killedHuman.clear();
  isChecking = false;
  timer = static_cast<float>(targetTime);
}

void TimeLevelMap::Report(int stars) {
  // A decided run stops the clock: a later time-out would kill figures on their way out.
  isChecking = true;
  canContinue = false;
  totalEarnedStar = stars;
  Finish();
}

void TimeLevelMap::AddPeople() {
  ++totalSavedMan;
  GameController* level = GameController::Instance();
  if (level && level->ui) level->ui->UpdateTarget(totalSavedMan, totalManRequire);
  if (level) level->AddPeople();
  if (totalSavedMan >= totalManRequire) {
    Report(3);
  } else if (Stage().CrowdUndone() == 0 && !Stage().AnyHumanMoving()) {
    Report(0);
  }
}

void TimeLevelMap::RemovePeople() {
  if (isChecking) return;
  ++totalDeadMan;
  // With 10 in the house and 8 required, two deaths still leave 8, but the third leaves 7 and ends
  // the run with no stars.
  if (totalManInHouse - totalDeadMan < totalManRequire) {
    Report(0);
  } else if (totalSavedMan >= totalManRequire) {
    totalEarnedStar = 3;
    if (totalSavedMan + totalDeadMan >= totalManInHouse) Report(3);
  }
}

void LimitLevelMap::Fields(FieldVisitor& v) {
  LevelMap::Fields(v);
  v("maxLength", maxLength, kLengthRange);
}

void LimitLevelMap::SetUp(const LevelDataPtr& data, IOnLevelFinished* listener) {
  LevelMap::SetUp(data, listener);
  // The stage gets the exact length while the HUD shows it cut to a whole number: 12.7 reads as
  // 12.
  Stage().SetRopeLimit(true, maxLength);
  if (LevelHud* hud = LevelHud::Instance())
    hud->SetLength(static_cast<float>(static_cast<int>(maxLength)), 1);
}

}  // namespace tellomi
