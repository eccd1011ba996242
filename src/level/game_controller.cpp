/*
 * Drives one level from set-up to its end panel. SetUp resets the run's flags and hands this
 * object to the level loader as listener; the map's report comes back through OnFinished, which
 * starts a win or a game-over sequence. Those sequences count down frame by frame, may stop for an
 * offer, and then call the flow to show a panel. isWon is the latch that lets one report through
 * per run, and SetUp or an accepted continue opens it again. PrepareEntry is the earlier step that
 * picks and activates the map.
 */
#include "level/game_controller.h"

#include <exception>
#include <memory>

#include "level/game_services.h"
#include "level/level_flow.h"
#include "level/level_generator.h"
#include "level/level_rules.h"
#include "level/stage_hooks.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/view/camera.h"
#include "presentation/sound_manager.h"
#include "progress/pref_info.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(GameController);

// Each string ties a member to the visitor's data, so a renamed string no longer matches data
// stored under the old name.
void GameController::Fields(FieldVisitor& v) {
  v("currentLevel", currentLevel);
  v("totalCoin", totalCoin);
  v("levelHolder", levelHolder);
  v("isInGame", isInGame);
  v("canDrag", canDrag);
  v("canBack", canBack);
  v("ui", ui);
  v("levelMap", levelMap);
  v("totalMan", totalMan);
  v("timeDelay", timeDelay);
  v("isClicked", isClicked);
  v("ambulanceTransform", ambulanceTransform);
  v("ambulanceAni", ambulanceAni);
  v("totalStar", totalStar);
  v("isButtonDown", isButtonDown);
  v("timeDelayEndGame", timeDelayEndGame);
  v("isWon", isWon);
  v("canPress", canPress);
  v("star", star);
  v("isWaiting", isWaiting);
  v("lastSkin", lastSkin);
}

// A probe only asks whether the name is known: it yields true without running anything. Otherwise
// the comma expression runs the method and then yields true. Unlisted names go to the base class.
bool GameController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Retry") return arg.probe || (Retry(), true);
  if (method == "ToLevelMenu") return arg.probe || (ToLevelMenu(), true);
  if (method == "GameOver") return arg.probe || (GameOver(), true);
  if (method == "OnBack") return arg.probe || (OnBack(), true);
  if (method == "Close") return arg.probe || (Close(), true);
  if (method == "DisplayWinGame") return arg.probe || (DisplayWinGame(), true);
  return Component::Call(method, arg);
}

void GameController::Awake() {
  if (!ClaimInstance()) LogWarn("GameController: a second one was created; the first stays");
  TakeCamera();
  // Shown by the app controller when a level starts.
  Object().SetActive(false);
}

void GameController::OnDestroy() {
  ReleaseInstance();
}

// Keeps the first camera found. SetUp calls this again, so a camera missing at Awake can still be
// picked up when a level starts.
void GameController::TakeCamera() {
  if (cam) return;
  cam = Camera::Main();
  if (cam) camTransform = cam->Object().Parent();
}

void GameController::Update() {
  // While the flag is up, every unpaused frame renews the rope hint's timers and moves the crowd
  // on; a pause suspends both without dropping the flag.
  if (isClicked && !Flow().IsPausing()) {
    Stage().HoldRopeHint();
    Stage().MoveCrowd();
  }
}

// Needs a non-null level: it is read before any check. The steps are ordered so that the run's
// flags are fresh before the map can report to this object.
void GameController::SetUp(const LevelDataPtr& levelData) {
  currentLevel = levelData->level;
  TakeCamera();
  // Any shift of the camera's parent left from an earlier level is dropped here.
  if (camTransform) camTransform->GetTransform().SetLocalPosition({0, 0, 0});

  const int chapter = Flow().CurrentChapter();
  const bool normal = levelData->mode == GameMode::Normal;
  // The premium flag is read for Normal levels only; in other modes the short circuit gives false
  // even if the same chapter number is premium there.
  const bool premium = normal && ReadInt(KeyOf(PrefId::ChapterPremium, chapter)) == 1;
  game_services::SetBackground(LevelRules::BackgroundIndex(levelData->level, levelData->mode),
                               premium, false);
  if (normal) game_services::RunSkinTrial(levelData->level);

  // Cleared before the loader gets this object as listener, because OnFinished drops every report
  // while the flag is set.
  isWon = false;
  isWaiting = false;
  totalStar = 0;
  canDrag = true;
  selectedLevelData = levelData;

  // Without a loader the set-up stops here, with the flags already reset and the background
  // already chosen, but before the HUD and the music are touched.
  if (!levelHolder) throw std::out_of_range("GameController: no level loader linked");
  levelHolder->SetUp(this, levelData);
  // Read only after the loader's SetUp, so a map selected there is the one kept. With no map the
  // count is 0.
  levelMap = levelHolder->selectedLevelMap;
  totalMan = levelMap ? levelMap->totalManRequire : 0;

  if (ui) ui->SetUp(levelData);
  isInGame = true;
  if (SoundManager* sound = SoundManager::Instance()) sound->SetMusicForPlay();
}

void GameController::OnFinished(LevelMap* /*map*/, int stars, bool /*isSkipped*/) {
  // The first report decides the run. The flag is raised for a loss too, so it means "ended", not
  // "won", and a second report cannot start a second sequence.
  if (isWon) return;
  isWon = true;
  if (stars > 0) {
    WinGame(stars);
  } else {
    // isInGame stays up through a loss until the panel shows, since a continue may resume this
    // same run.
    StartSequence(GameOverSequence());
  }
}

void GameController::WinGame(int stars) {
  // The level's state is stored with the rest of the win, when the win is shown.
  star = stars;
  isInGame = false;
  canDrag = false;
  // With this down, Update stops moving the crowd from the next frame on.
  isClicked = false;
  isButtonDown = false;
  StartSequence(WinSequence());
  const int chapter = currentLevel / LevelRules::kLevelsPerChapter;
  if (LevelRules::IsChapterEnd(currentLevel) &&
      chapter >= ReadInt(KeyOf(PrefId::ChapterPremiumStart))) {
    game_services::LogEvent("premium_chap_" + LevelRules::convertLv(chapter) + "_end");
  }
}

Sequence GameController::WinSequence() {
  // Frame time is subtracted until nothing is left: 0.8 s at 0.02 s a frame takes about 40 frames.
  // Held frames subtract nothing, so the wait goes on later with what remained.
  float left = kWinDelay;
  while (left > 0) {
    // A pending skip advertisement holds the countdown only while nobody is on the rope.
    const bool held = isWaiting && !Stage().AnyHumanMoving();
    if (!held) left -= GetScene().GetClock().DeltaTime();
    co_await NextFrame{};
  }
  isWaiting = false;
  // Three stars skip the offer through the short circuit. With 1 or 2, an offer that was shown
  // takes over, and the win is neither stored nor displayed from here; if none could be shown, the
  // win is displayed at once.
  if (star >= 3 || !Flow().ShowThreeStarOffer(star)) DisplayWinGame();
  game_services::DeactivateAllBullets();
}

void GameController::DisplayWinGame() {
  const GameMode mode = selectedLevelData ? selectedLevelData->mode : GameMode::Normal;
  PrefInfo1& pref = Prefs();
  // State, first-win count, current level, coins and stars: all of the win, or none of it.
  PrefBatch batch;
  pref.SaveStateLevel(currentLevel, PrefInfo1::kLevelWon);
  // Compared with the progress from before this win, so replaying a chapter end below the current
  // level logs nothing.
  if (LevelRules::IsChapterEnd(currentLevel) && currentLevel >= pref.GetCurrentLevel(mode))
    game_services::LogInternet(currentLevel / LevelRules::kLevelsPerChapter);
  // A first win of the level in its own mode; another mode's stars on the same number do not
  // make it a replay.
  if (pref.GetStar(currentLevel, mode) == 0) pref.IncreaseLevelFinished(mode);

  Flow().InterstitialStep(PrefId::AdsInterAllowWinGame);
  // Has to follow the chapter-end check above, which needs the old progress.
  pref.SetCurrentLevel(currentLevel, mode);

  if (!HasLevelFlow()) return;
  Flow().ShowWinPanel();
  Stage().HideStage();
}

// Has three outcomes: no offer, then the full wait and the panel; a declined offer, then a short
// wait and the panel; an accepted one, which revives the map and ends without a panel.
Sequence GameController::GameOverSequence() {
  struct Answer {
    bool didContinue = false;
    bool check = false;
  };
  // The panel may answer after this sequence was stopped; the answer outlives it.
  auto answer = std::make_shared<Answer>();
  float left = kGameOverDelay;
  LevelMap* map = levelHolder ? levelHolder->selectedLevelMap : nullptr;
  const bool timed = selectedLevelData && selectedLevelData->mode == GameMode::Time;
  // All four conditions are needed, tested from left to right, so the map is not asked when it is
  // null and the flow is not asked once the map's continue is spent.
  if (timed && map && map->CanContinue() && Flow().HasContinueOffer()) {
    // Stays down after a declined offer as well; PrepareEntry raises it again for the next entry.
    canPress = false;
    Flow().ShowContinueOffer([answer](bool continued) {
      answer->didContinue = continued;
      answer->check = true;
    });
    while (!answer->check) co_await NextFrame{};
    if (answer->didContinue) {
      // Lowered before the revival, so the resumed run can report its own end through OnFinished.
      isWon = false;
      map->Revive();
      // Presses are accepted again only one frame after the revival.
      co_await NextFrame{};
      canPress = true;
      co_return;
    }
    // The offer has already taken up time, so 0.4 s replaces the usual 1.4 s.
    left = kDeclinedContinueDelay;
  }
  while (left > 0) {
    // Unlike in the win sequence, isWaiting holds this countdown even while figures are moving.
    if (!isWaiting) left -= GetScene().GetClock().DeltaTime();
    co_await NextFrame{};
  }
  Flow().InterstitialStep(PrefId::AdsInterAllowGameOver);
  isInGame = false;
  Flow().ShowGameOverPanel();
}

// Fails by throwing, and fields set before the throw keep their new values. PrePareNextLevel turns
// the exception into a return to the level screen; other callers must catch it themselves.
void GameController::PrepareEntry(const LevelDataPtr& levelData, bool keepHolder) {
  if (!levelData) throw std::out_of_range("no level to enter");
  currentLevel = levelData->level;
  if (!levelHolder) throw std::out_of_range("GameController: no level loader linked");
  // Even a retry looks the holder up when none is in use yet.
  if (!keepHolder || !levelHolder->listLevel)
    levelHolder->listLevel = levelHolder->HolderOf(levelData->mode);
  levelMap = levelHolder->ActivateMap(levelHolder->listLevel, levelData->level);
  canPress = true;
  isClicked = false;
}

void GameController::PrePareNextLevel(const LevelDataPtr& levelData) {
  isInGame = false;
  // Set outside the try, so the number already names the new level if entering it fails.
  if (levelData) currentLevel = levelData->level;
  try {
    if (!levelData) throw std::out_of_range("no next level");
    Flow().HideHomeTop();
    PrepareEntry(levelData);
    Flow().ActiveGame(levelData);
  } catch (const std::exception& e) {
    LogError("PrePareNextLevel: {}", e.what());
    Flow().GameToLevel();
  }
}

bool GameController::HasLevel(GameMode mode, int level) const {
  return levelHolder && levelHolder->HasMap(mode, level);
}

void GameController::ClearLevel() {
  isInGame = false;
  Flow().ShowTopMenuChildren();
  if (levelMap) levelMap->HideLevel();
}

void GameController::ResetGame() {
  isInGame = false;
  canDrag = false;
  isClicked = false;
  isButtonDown = false;
}

void GameController::Show() {
  if (!Object().ActiveSelf()) Object().SetActive(true);
  // The object can be active itself under an inactive parent; then no sequence starts and canBack
  // keeps its value.
  if (Object().ActiveInHierarchy()) StartSequence(ShowSequence());
}

// Locks OnBack for the first 0.1 s after the screen shows. Close is not covered by the lock.
Sequence GameController::ShowSequence() {
  canBack = false;
  co_await WaitSeconds{0.1};
  canBack = true;
}

void GameController::Clean() {
  if (levelHolder) levelHolder->Clean();
  if (ui) ui->Clean();
}

void GameController::AddPeople() {
  if (ambulanceAni) ambulanceAni->SetTrigger("Active");
}

void GameController::Retry() {
  isInGame = false;
  StartSequence(WaitForPrepareGame(selectedLevelData, 0));
}

// The level is taken by value because the coroutine suspends: a reference to the caller's pointer
// could dangle by the time it resumes.
Sequence GameController::WaitForPrepareGame(LevelDataPtr levelData, float seconds) {
  isInGame = false;
  co_await WaitRealSeconds{seconds};
  PrepareGame(levelData);
}

void GameController::PrepareGame(const LevelDataPtr& levelData) {
  Flow().PrepareGame(levelData);
}

void GameController::ToLevelMenu() {
  Flow().PrepareMenu(true);
}

// Starts the sequence directly, past OnFinished, so the isWon latch is neither tested nor raised.
void GameController::GameOver() {
  StartSequence(GameOverSequence());
}

void GameController::OnBack() {
  if (canBack) Close();
}

void GameController::Close() {
  isInGame = false;
  if (ui) ui->Hide();
  selectedLevelData = LevelData::None();
  Flow().MoveToHome();
}

void GameController::Deactive() {
  canDrag = false;
  Object().SetActive(false);
}

// Only shows the object: canDrag, lowered by Deactive, comes back with the next SetUp.
void GameController::Active() {
  Object().SetActive(true);
}

}  // namespace tellomi
