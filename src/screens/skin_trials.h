#pragma once

namespace tellomi {

// The skin trial's side on screen: at a Normal level's set-up the trial rules run, the crowd
// takes the skin they give and the box tells a trial that started or ended.
void RunSkinTrialAtLevel(int level);

// The app controller fills the level's trial slot while it lives.
void InstallSkinTrial();
void UninstallSkinTrial();

}  // namespace tellomi
