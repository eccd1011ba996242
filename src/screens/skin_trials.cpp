/*
 * Carries the outcome of the skin trial rules to the screen when a level is set up: the crowd's
 * skin first, then the messages. The level code reaches it through a slot in Services, which is
 * filled on install and emptied on uninstall.
 */
#include "screens/skin_trials.h"

#include "figures/human_controller.h"
#include "flow/controller.h"
#include "level/game_services.h"
#include "platform/core/random.h"
#include "platform/core/wall_clock.h"
#include "progress/skin_trial.h"
#include "screens/dialogs.h"

namespace tellomi {

void RunSkinTrialAtLevel(int level) {
  // The rules run before the message box is looked up, so a trial moves on even when there is
  // nothing to show it with.
  const skin_trial::LevelStart done =
      skin_trial::AtNormalLevel(level, WallClock::Now(), GameRandom());
  // Here 0 is a valid skin and a negative number means no change, whereas for ended and started 0
  // means that nothing happened.
  if (done.wear >= 0)
    if (HumanController* crowd = HumanController::Instance()) crowd->ChangeSkin(done.wear);
  Controller* app = Controller::Instance();
  MessageController* box = app ? app->restoreSuccess : nullptr;
  if (!box) return;
  // The end is told before the start. Both use the same box, so if both are set the start message
  // is the later one.
  if (done.ended != 0)
    box->SetUpShop("FREE TRIAL ENDED",
                   "Your FREE Trial had ended\nYou can buy this theme anytime from SHOP",
                   done.ended);
  if (done.started != 0)
    box->SetUp("FREE TRIAL STARTED", "You just received a special theme for FREE for 10 minutes!",
               done.started);
}

void InstallSkinTrial() {
  Services().runSkinTrial = [](int level) { RunSkinTrialAtLevel(level); };
}

void UninstallSkinTrial() {
  Services().runSkinTrial = nullptr;
}

}  // namespace tellomi
