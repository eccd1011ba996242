/*
 * Shows the result of a won level, pays its coins, stores its stars and offers one bonus. Active
 * picks the coin counter, lets SetUp do the payment and choose the offer, and then starts timed
 * sequences that reveal the buttons. In Normal mode the stars light one another in a chain, and
 * the last one starts the coin flight; the other modes start the flight directly. Coins are stored
 * at once and the flight is only for show. Callbacks from advertisements and connection checks
 * look up the panel again through Instance, because it may be gone by then.
 */
#include "screens/win_game_panel.h"

#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "flow/controller.h"
#include "flow/navigator.h"
#include "level/game_services.h"
#include "level/game_controller.h"
#include "level/level_map.h"
#include "platform/animation/animator.h"
#include "platform/animation/particles.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/graphics/skeleton_animation.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "presentation/effects.h"
#include "presentation/sound_manager.h"
#include "progress/pref_info.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "progress/skin_trial.h"
#include "screens/coins/coin_controller.h"
#include "screens/coins/coins.h"
#include "screens/dialogs.h"
#include "screens/game_ui.h"
#include "screens/screen_services.h"
#include "services/master_control.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(WinGamePanel);
TELLOMI_REGISTER_COMPONENT(StarImgWinGame);
TELLOMI_REGISTER_COMPONENT(FireWorkEndGameController);

namespace {

void SetShown(GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

// Does nothing for a null object or one without a selectable component.
void SetInteractable(GameObject* o, bool on) {
  if (!o) return;
  if (auto* button = o->GetComponent<ui::Selectable>()) button->SetInteractable(on);
}

std::string ChallengeTitle(GameMode mode) {
  switch (mode) {
    case GameMode::Challenge:
      return "HARDEST CHALLENGE";
    case GameMode::Time:
      return "HURRY UP! CHALLENGE";
    case GameMode::Limit:
      return "LIMIT CHALLENGE";
    case GameMode::Normal:
      break;
  }
  return "";
}

// Falls back to Normal when there is no level or no level data, so callers need no null test of
// their own.
GameMode ModeInPlay(const GameController* level) {
  return level && level->selectedLevelData ? level->selectedLevelData->mode : GameMode::Normal;
}

}  // namespace

void WinGamePanel::Fields(FieldVisitor& v) {
  v("replayButton", replayButton);
  v("nextLevelButton", nextLevelButton);
  v("x2CoinButton", x2CoinButton);
  v("freeCoinBtn", freeCoinBtn);
  v("freeTrialBtn", freeTrialBtn);
  v("coinUI", coinUI);
  v("completedUI", completedUI);
  v("listStarUI", listStarUI);
  v("listFadedStar", listFadedStar);
  v("levelText", levelText);
  v("coinText", coinText);
  v("fireworks", fireworks);
  v("groupAni", groupAni);
  v("winSFX", winSFX);
  v("clapSFX", clapSFX);
  v("starObj", starObj);
  v("planeImg", planeImg);
  v("plane1Sprite", plane1Sprite);
  v("plane2Sprite", plane2Sprite);
  v("freeTrialSkinImg", freeTrialSkinImg);
  v("freeTrialSkinSprites", freeTrialSkinSprites);
  v("coinTextTop", coinTextTop);
  v("currentFreeSkinID", currentFreeSkinID);
  v("extraCoin", extraCoin);
  v("XCoinText", XCoinText);
  v("last", last);
  v("earnedCoin", earnedCoin);
}

// DisplayCoin is the one handler here that takes a value, the coin count in arg.i. A probe answers
// true for a known name without running it.
bool WinGamePanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnNextLevelButton") return arg.probe || (OnNextLevelButton(), true);
  if (method == "OnClickReplayButton") return arg.probe || (OnClickReplayButton(), true);
  if (method == "OnClickX2CoinButton") return arg.probe || (OnClickX2CoinButton(), true);
  if (method == "GetFreeTrial") return arg.probe || (GetFreeTrial(), true);
  if (method == "OnWatchAd") return arg.probe || (OnWatchAd(), true);
  if (method == "DisplayCoin") return arg.probe || (DisplayCoin(arg.i), true);
  return Panel::Call(method, arg);
}

void WinGamePanel::Awake() {
  if (!ClaimInstance()) LogWarn("WinGamePanel: a second one was created; the first stays");
  // Set an hour back, so about 3600 seconds already seem to have passed when OnNextLevelButton
  // first compares the time.
  lastCheckTime = WallClock::Now() - std::chrono::hours(1);
}

void WinGamePanel::OnDestroy() {
  ReleaseInstance();
}

void WinGamePanel::Active() {
  Controller* app = Controller::Instance();
  GameController* level = GameController::Instance();
  Navigator::Show(screen::win);
  // Taken before Init pays the win, so the counter starts from the old balance. With 250 stored
  // and 30 earned it shows 250 while the store already holds 280.
  if (level) level->totalCoin = coins::Balance();
  // Must come before the text is written, because it decides which text object coinTextTop points
  // to.
  TakeCounter();
  if (coinTextTop && level) coinTextTop->text = std::to_string(level->totalCoin);
  // A failure in the set-up is logged, and the panel still appears with its way out.
  try {
    Init();
  } catch (const std::exception& e) {
    LogError("WinGamePanel: {}", e.what());
  }
  if (level && level->levelMap) level->levelMap->HideLevel();
  Object().SetActive(true);
  for (ParticleSystem* f : fireworks)
    if (f) f->Object().SetActive(true);
  if (EffectController* effects = EffectController::Instance()) effects->StartFireWork();
  if (app && app->gameUI) app->gameUI->Hide();
  SetShown(nextLevelButton, false);
  SetShown(replayButton, false);
  // Reads earnedCoin, which Init has just set, to choose between the two delays. Both buttons stay
  // hidden until the sequence ends.
  StartSequence(ShowButtonsLater(earnedCoin > 0 ? kButtonsDelayWithCoins : kButtonsDelay));
}

void WinGamePanel::TakeCounter() {
  // Remembers the panel's own text once, because coinTextTop is overwritten below. Without this a
  // later opening could take the top bar's text for the panel's own.
  if (!ownCoinText_) {
    ownCoinText_ = coinTextTop;
    ownCounter_ = coinTextTop ? coinTextTop->Object().Parent() : nullptr;
  }
  const Controller* app = Controller::Instance();
  GameObject* top = app ? app->coinText : nullptr;
  ui::Text* topText = top ? top->GetComponent<ui::Text>() : nullptr;
  // DisplayWinGame has shown the top bar by now; two coin counts would disagree.
  const bool useTop = topText && top->ActiveInHierarchy();
  // Picks one counter and hides the panel's own when the top bar's is visible. The coin flight
  // gets the same choice, so it does not aim at a hidden number.
  coinTextTop = useTop ? topText : ownCoinText_;
  SetShown(ownCounter_, !useTop);
  if (CoinController* flight = CoinController::Instance())
    flight->SetCounter(useTop ? top : (ownCoinText_ ? &ownCoinText_->Object() : nullptr),
                       coinTextTop);
}

// Runs on the panel, so Close cancels it together with the other sequences.
Sequence WinGamePanel::ShowButtonsLater(float seconds) {
  co_await WaitSeconds{seconds};
  SetShown(nextLevelButton, true);
  SetShown(replayButton, true);
}

void WinGamePanel::Init() {
  // The stars hide their faded pictures as they light up, so these must come back before the next
  // result.
  for (GameObject* faded : listFadedStar) SetShown(faded, true);
  SetUp();
}

void WinGamePanel::SetUp() {
  GameController* level = GameController::Instance();
  if (!level) return;
  const GameMode mode = ModeInPlay(level);
  const int number = level->currentLevel;
  // Must be read before the new stars are stored below; otherwise the win would be compared with
  // itself when the coins are worked out.
  const int previous = Prefs().GetStar(number, mode);

  earnedCoin = coins::ForWin(previous, level->star);
  SetShown(x2CoinButton, false);
  // The panel's own sequences only run while it shows; it is shown right after this set-up.
  Object().SetActive(true);
  if (earnedCoin > 0) {
    SetShown(replayButton, false);
    StartSequence(ExtraCoins());
    SetShown(coinUI, true);
    if (coinText) coinText->text = "+" + std::to_string(earnedCoin);
    // The balance is raised here, not when the coins land, so leaving early loses nothing.
    coins::Add(earnedCoin);
  }
  Prefs().SetStarOfLevel(number, level->star, mode);

  // The skeleton's skins are named by number, so skin 3 is selected as "3".
  if (groupAni) groupAni->SetSkin(std::to_string(PrefInfo::GetHumanSkinID()));

  SetShown(completedUI, true);
  StartSequence(FirstStarLater());

  if (mode == GameMode::Normal) {
    if (levelText) levelText->text = "LEVEL " + std::to_string(number);
    if (planeImg) planeImg->sprite = plane1Sprite;
    SetShown(starObj, true);
  } else {
    if (levelText) levelText->text = ChallengeTitle(mode) + "\nLEVEL " + std::to_string(number);
    if (planeImg) planeImg->sprite = plane2Sprite;
    SetShown(starObj, false);
    // The star row is hidden in these modes, so the coin flight is started here and not by the
    // last star.
    DisplayCoin(earnedCoin);
  }

  // Has to follow the calculation of earnedCoin, which decides between free coins and the
  // multiplier.
  OfferBonus(previous);

  if (!fireworks.empty() && fireworks[0]) fireworks[0]->Play();
  if (SoundManager* sound = SoundManager::Instance()) {
    sound->PlaySFX(winSFX, 0.8f);
    sound->PlaySFX(clapSFX, 0.8f);
  }
  screen_services::ShowPromotion("win", Prefs().GetCurrentLevel(GameMode::Normal));
}

// Chooses a single offer, in this order: free coins for a level that already had three stars, a
// skin trial by chance, free coins when nothing was earned, and otherwise the multiplier. If no
// skin is left to try, the choice falls through to the last two.
void WinGamePanel::OfferBonus(int previousStars) {
  SetShown(freeCoinBtn, false);
  SetShown(freeTrialBtn, false);
  if (previousStars == 3) {
    SetShown(replayButton, false);
    SetShown(freeCoinBtn, true);
    SetInteractable(freeCoinBtn, true);
    return;
  }
  if (GameRandom().Value() <= kTrialChance && !skin_trial::Running()) {
    const std::vector<int> notOwned = skin_trial::Candidates();
    if (!notOwned.empty()) {
      // The result indexes the list, so the range has to exclude its upper bound.
      currentFreeSkinID =
          notOwned[size_t(GameRandom().Range(0, static_cast<int>(notOwned.size())))];
      // A skin without a picture in the list leaves the image as it was; the offer still stands.
      if (freeTrialSkinImg && currentFreeSkinID < static_cast<int>(freeTrialSkinSprites.size()))
        freeTrialSkinImg->sprite = freeTrialSkinSprites[size_t(currentFreeSkinID)];
      SetShown(freeTrialBtn, true);
      SetInteractable(freeTrialBtn, true);
      return;
    }
  }
  // A multiplier needs coins to multiply: with nothing earned the free coins are offered, as for
  // a level that already had three stars.
  if (earnedCoin == 0) {
    SetShown(replayButton, false);
    SetShown(freeCoinBtn, true);
    SetInteractable(freeCoinBtn, true);
    return;
  }
  // Interactable once the extra-coins sequence has set its multiplier.
  SetShown(x2CoinButton, true);
}

Sequence WinGamePanel::FirstStarLater() {
  co_await WaitSeconds{kFirstStarDelay};
  if (Controller* app = Controller::Instance()) app->activeCoinEffect = true;
  // Lights only the first star; StarImgWinGame::Active passes the chain on from there.
  if (!listStarUI.empty()) SetShown(listStarUI[0], true);
}

Sequence WinGamePanel::ExtraCoins() {
  // Disabled until the multiplier is drawn, so that a press cannot pay by the one left from an
  // earlier win.
  SetInteractable(x2CoinButton, false);
  co_await WaitSeconds{kExtraCoinsDelay};
  // extraCoin counts what is added on top of the coins already paid. A draw of 8 gives 4 and the
  // label "X5 COIN"; other draws give 1 and "X2 COIN".
  if (GameRandom().Range(0, 10) == 8) {
    extraCoin = 4;
    game_services::LogEvent("endgame_reward_x5_show");
  } else {
    extraCoin = 1;
    game_services::LogEvent("endgame_reward_x2_show");
  }
  if (XCoinText) XCoinText->text = "X" + std::to_string(extraCoin + 1) + " COIN";
  SetInteractable(x2CoinButton, true);
}

void WinGamePanel::DisplayCoin(int earn) {
  // Sequences run only while the panel shows, so there is no point in starting one on a hidden
  // panel.
  if (!Object().ActiveInHierarchy()) return;
  StartSequence(DisplayCoinSequence(earn));
}

// Waits at least one frame, and then for as long as a cross promotion covers the screen, so that
// the flight is not played behind it.
Sequence WinGamePanel::DisplayCoinSequence(int earn) {
  co_await NextFrame{};
  while (game_services::IsCrossPromoShowing()) co_await NextFrame{};
  if (earn > 0)
    if (CoinController* flight = CoinController::Instance()) flight->ActiveEffect(earn);
  if (GameController* level = GameController::Instance())
    Prefs().SetStarOfLevel(level->currentLevel, level->star, ModeInPlay(level));
}

void WinGamePanel::OnClickX2CoinButton() {
  const Controller* app = Controller::Instance();
  // Test mode grants the reward without an advertisement.
  if (app && app->isTest) {
    GrantExtraCoins();
    return;
  }
  ads::CheckedRewardedAd([](bool rewarded) {
    if (WinGamePanel* panel = Instance(); rewarded && panel) panel->GrantExtraCoins();
  });
}

void WinGamePanel::GrantExtraCoins() {
  if (Controller* app = Controller::Instance()) app->SetRewardUser();
  // Disabled before paying, so the same win cannot be multiplied twice.
  SetInteractable(x2CoinButton, false);
  // With 30 earned and extraCoin 4 this adds 120 to the 30 paid in SetUp, 150 in all, which is the
  // X5 on the button.
  const int reward = earnedCoin * extraCoin;
  game_services::LogEvent(extraCoin == 4 ? "endgame_reward_x5_done" : "endgame_reward_x2_done");
  coins::Add(reward);
  int flying = reward;
  // Limits the number of flying coins. A reward of kMaxFlying + 20 raises the counter by 20 at
  // once and leaves kMaxFlying to fly. The store has already received the full reward.
  if (reward > coins::kMaxFlying) {
    const int atOnce = reward - coins::kMaxFlying;
    if (GameController* level = GameController::Instance()) {
      if (coinTextTop) coinTextTop->text = std::to_string(level->totalCoin + atOnce);
      level->totalCoin += atOnce;
    }
    flying = coins::kMaxFlying;
  }
  if (CoinController* flight = CoinController::Instance()) flight->ActiveEffect(flying);
}

void WinGamePanel::OnWatchAd() {
  // Hidden before the advertisement starts, so the offer can be taken once; it stays hidden even
  // if no reward follows.
  SetShown(freeCoinBtn, false);
  ads::CheckedRewardedAd([](bool rewarded) {
    if (!rewarded) return;
    // Add returns the new balance, which goes straight to the level's count and the counter, with
    // no flight.
    const int balance = coins::Add(coins::kFreeCoins);
    if (GameController* level = GameController::Instance()) level->totalCoin = balance;
    if (WinGamePanel* panel = Instance(); panel && panel->coinTextTop)
      panel->coinTextTop->text = std::to_string(balance);
  });
}

// Checks the connection first and asks for the advertisement only when there is one. The waiting
// notice is removed in both cases. The skin is read from the panel when the reward arrives, not
// when the button was pressed.
void WinGamePanel::GetFreeTrial() {
  ads::CheckInternet(
      [](bool connected) {
        MasterControl::HidePleaseWait();
        if (!connected) return;
        ads::ShowRewardedAd([](bool rewarded) {
          WinGamePanel* panel = Instance();
          if (rewarded && panel) panel->StartTrial(panel->currentFreeSkinID);
        });
      },
      true);
}

// Starts the trial, then dresses the panel's own figures and announces the change, so the new skin
// shows at once and not only in the next level.
void WinGamePanel::StartTrial(int skin) {
  skin_trial::StartOffered(skin, WallClock::Now());
  if (groupAni) groupAni->SetSkin(std::to_string(skin));
  game_services::SkinChanged();
  if (Controller* app = Controller::Instance(); app && app->restoreSuccess)
    app->restoreSuccess->SetUp("FREE TRIAL STARTED",
                               "CONGRATULATION!\nYou just received a special theme for FREE for "
                               "10 minutes",
                               skin);
  SetShown(freeTrialBtn, false);
}

void WinGamePanel::OnNextLevelButton() {
  const GameController* level = GameController::Instance();
  const bool challenge = ModeInPlay(level) != GameMode::Normal;
  const auto since = std::chrono::duration<double>(WallClock::Now() - lastCheckTime).count();
  // Only challenge modes need a connection, and a recent successful check is good for
  // kConnectionCheckGap seconds.
  if (!challenge || since < kConnectionCheckGap) {
    GoOn();
    return;
  }
  ads::CheckInternet(
      [](bool connected) {
        MasterControl::HidePleaseWait();
        WinGamePanel* panel = Instance();
        if (!panel) return;
        if (!connected) {
          if (Controller* app = Controller::Instance(); app && app->restoreSuccess)
            app->restoreSuccess->SetUp("OOPS",
                                       "YOU NEED TO CONNECT TO THE INTERNET\nTO PLAY THIS MODE");
          return;
        }
        // Set only on success, so after a failed check the next press asks again.
        panel->lastCheckTime = WallClock::Now();
        panel->GoOn();
      },
      false);
}

void WinGamePanel::GoOn() {
  // The finished level's routines are stopped before the next level is requested.
  if (GameController* level = GameController::Instance()) level->StopCorou();
  if (Controller* app = Controller::Instance()) app->NextLevel();
  Deactive();
}

void WinGamePanel::OnClickReplayButton() {
  if (Controller* app = Controller::Instance()) app->Retry();
  Deactive();
}

// Resets what the next win must find at its start: the stars dark so that the chain begins with
// the first, no earned coins, and the multiplier disabled.
void WinGamePanel::Deactive() {
  SetShown(completedUI, false);
  SetShown(coinUI, false);
  SetInteractable(x2CoinButton, false);
  earnedCoin = 0;
  for (GameObject* star : listStarUI) SetShown(star, false);
  Panel::Deactive();
}

void WinGamePanel::Close() {
  // Stopped first, so that no delayed step can reveal buttons or start a flight on a closed panel.
  StopAllSequences();
  // A flight cut short may leave the counter behind, so it is set to the stored balance.
  if (coinTextTop) coinTextTop->text = std::to_string(coins::Balance());
  for (ParticleSystem* f : fireworks)
    if (f) {
      f->Stop(true);
      // Active switches these objects on again at the next win.
      f->Object().SetActive(false);
    }
  if (EffectController* effects = EffectController::Instance()) effects->HideFireWork();
  Panel::Close();
}

// --- StarImgWinGame ---

void StarImgWinGame::Fields(FieldVisitor& v) {
  v("idStar", idStar);
  v("next", next);
  v("fadedStar", fadedStar);
}

bool StarImgWinGame::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Sound") return arg.probe || (Sound(), true);
  if (method == "HideFadedStar") return arg.probe || (HideFadedStar(), true);
  if (method == "Active") return arg.probe || (Active(), true);
  return Component::Call(method, arg);
}

void StarImgWinGame::Start() {
  anim = Object().GetComponent<Animator>();
}

void StarImgWinGame::Sound() {
  if (SoundManager* sound = SoundManager::Instance()) sound->StarAppear();
}

void StarImgWinGame::HideFadedStar() {
  SetShown(fadedStar, false);
}

void StarImgWinGame::Active() {
  try {
    // Looked up here too, in case this is called before Start has run.
    if (!anim) anim = Object().GetComponent<Animator>();
    if (anim) anim->SetBool("Activated", true);
    screen_services::StarParticle(Object());
    const GameController* level = GameController::Instance();
    // Passes the chain on while more stars were earned. With a result of 3, idStar 2 opens the
    // next star, while idStar 3 is the last and starts the coin flight. Without a level the flight
    // is started as well.
    if (level && idStar < level->star) {
      if (next) next->Object().SetActive(true);
    } else if (WinGamePanel* panel = WinGamePanel::Instance()) {
      panel->DisplayCoin(panel->earnedCoin);
    }
  } catch (const std::exception&) {
    // A broken star must not stop the panel.
  }
}

// --- FireWorkEndGameController ---

void FireWorkEndGameController::Fields(FieldVisitor& v) {
  v("par", par);
  v("trail", trail);
  v("isSound", isSound);
}

bool FireWorkEndGameController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "FlySound") return arg.probe || (FlySound(), true);
  if (method == "Active") return arg.probe || (Active(), true);
  if (method == "Yay") return arg.probe || (Yay(), true);
  if (method == "HideObject") return arg.probe || (HideObject(), true);
  return Component::Call(method, arg);
}

void FireWorkEndGameController::FlySound() {
  if (SoundManager* sound = SoundManager::Instance()) sound->FireWorkFly();
}

// The particles play in any case; isSound silences only the burst here and the cheer in Yay, not
// FlySound.
void FireWorkEndGameController::Active() {
  if (par) par->Play();
  if (isSound)
    if (SoundManager* sound = SoundManager::Instance()) sound->FireWorkActive();
}

void FireWorkEndGameController::Yay() {
  if (isSound)
    if (SoundManager* sound = SoundManager::Instance()) sound->EndChapter();
}

void FireWorkEndGameController::HideObject() {
  Object().SetActive(false);
}

}  // namespace tellomi
