/*
 * Plays the game's music on one player and its sound effects on another, both on a shared
 * AudioSystem. Most effects go through Named, which sets the level, has ClipFor find the clip by
 * name and plays it as a one-shot. BG picks a random track and schedules itself by name for when
 * the track ends; Call maps such names back to methods. A player volume of 0 means muted, and the
 * methods that set a level leave it at 0. Start reads the stored volumes, and Update starts the
 * first track and hands real time to the audio system.
 */
#include "presentation/sound_manager.h"

#include <exception>
#include <functional>
#include <map>

#include "platform/audio/audio_player.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "progress/prefs.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(SoundManager);

// One set of options for the whole process. Changes belong before a SoundManager is created, as
// its constructor passes them to the AudioSystem.
AudioOptions& SoundManager::DeviceOptions() {
  static AudioOptions options;
  return options;
}

// Members are initialised in the order of their declaration, so audio_ must stay declared before
// the two players built on it.
SoundManager::SoundManager()
    : audio_(std::make_unique<AudioSystem>(DeviceOptions())),
      sound_(std::make_unique<AudioPlayer>(*audio_, "sound")),
      sfx_(std::make_unique<AudioPlayer>(*audio_, "sfx")) {}

// Defined here because the unique_ptr members need the complete audio types to destroy them.
SoundManager::~SoundManager() = default;

void SoundManager::Fields(FieldVisitor& v) {
  v("button", button);
  v("ballCollision", ballCollision);
  v("ballVBall", ballVBall);
  v("objVGlass", objVGlass);
  v("breakGlass", breakGlass);
  v("starAppear", starAppear);
  v("coin", coin);
  v("objVObj", objVObj);
  v("spring", spring);
  v("objVBallon", objVBallon);
  v("teleport", teleport);
  v("water", water);
  v("stickAngry", stickAngry);
  v("bg", bg);
  v("ads", ads);
  v("ballExplose", ballExplose);
  v("snoring", snoring);
  v("sfxPitch", sfxPitch);
  v("soundPitch", soundPitch);
  v("dance", dance);
  v("fireWork", fireWork);
  v("chew", chew);
  v("chew2", chew2);
  v("chew3", chew3);
  v("falling", falling);
  v("stickAudio", stickAudio);
  v("boom", boom);
  v("alarm", alarm);
  v("girlLaugh", girlLaugh);
  v("endChapter", endChapter);
  v("slap", slap);
  v("fireWorkFly", fireWorkFly);
  v("fireWorkAcive", fireWorkAcive);
  v("timer1", timer1);
  v("timeDelay1", timeDelay1);
  v("timer", timer);
  v("timeDelay", timeDelay);
  v("whistleRan", whistleRan);
  v("temp", temp);
  v("b", b);
  v("cupDrop", cupDrop);
  v("cupdrop2", cupdrop2);
  v("waterDrop", waterDrop);
  v("water_filling", water_filling);
  v("a", a);
  v("gameOver", gameOver);
  v("tiengmuoi", tiengmuoi);
  v("ditrenco", ditrenco);
  v("antao", antao);
  v("nemdep", nemdep);
}

bool SoundManager::Call(std::string_view method, const MessageArg& arg) {
  // Animation events and delayed calls reach every sound by name.
  using Op = void (SoundManager::*)();
  // A new sound must be listed here to be reached by name. The "BG" entry is also what keeps the
  // music going, since BG schedules itself under that name.
  static const std::map<std::string_view, Op> ops = {
      {"BG", &SoundManager::BG},
      {"Ads", &SoundManager::Ads},
      {"UpdatePitch", &SoundManager::UpdatePitch},
      {"PauseSound", &SoundManager::PauseSound},
      {"ContinueSound", &SoundManager::ContinueSound},
      {"ContinueGameSound", &SoundManager::ContinueGameSound},
      {"Stop", &SoundManager::Stop},
      {"StopSFX", &SoundManager::StopSFX},
      {"ButtonSfx", &SoundManager::ButtonSfx},
      {"Coin", &SoundManager::Coin},
      {"Boom", &SoundManager::Boom},
      {"BallCollisionSfx", &SoundManager::BallCollisionSfx},
      {"BallVBall", &SoundManager::BallVBall},
      {"Balloon", &SoundManager::Balloon},
      {"BallExplose", &SoundManager::BallExplose},
      {"ObjVObj", &SoundManager::ObjVObj},
      {"ObjVGlass", &SoundManager::ObjVGlass},
      {"BreakGlass", &SoundManager::BreakGlass},
      {"Spring", &SoundManager::Spring},
      {"Teleport", &SoundManager::Teleport},
      {"WaterDrop", &SoundManager::WaterDrop},
      {"WaterDropHome", &SoundManager::WaterDropHome},
      {"WaterFilling", &SoundManager::WaterFilling},
      {"CupDrop", &SoundManager::CupDrop},
      {"CupDrop2", &SoundManager::CupDrop2},
      {"StarAppear", &SoundManager::StarAppear},
      {"EndChapter", &SoundManager::EndChapter},
      {"Alarm", &SoundManager::Alarm},
      {"FireWork", &SoundManager::FireWork},
      {"FireWorkActive", &SoundManager::FireWorkActive},
      {"FireWorkFly", &SoundManager::FireWorkFly},
      {"Slap", &SoundManager::Slap},
      {"GirlLaugh", &SoundManager::GirlLaugh},
      {"CatchedThief", &SoundManager::CatchedThief},
      {"Laugh", &SoundManager::Laugh},
      {"StickHurt", &SoundManager::StickHurt},
      {"Whistle", &SoundManager::Whistle},
      {"Stick", &SoundManager::Stick},
      {"Chew", &SoundManager::Chew},
      {"Snoring", &SoundManager::Snoring},
      {"Falling", &SoundManager::Falling},
      {"TiengMuoi", &SoundManager::TiengMuoi},
      {"DiTrenCo", &SoundManager::DiTrenCo},
      {"AnTao", &SoundManager::AnTao},
      {"NemDep", &SoundManager::NemDep},
      {"GameOver", &SoundManager::GameOver},
      {"Dance", &SoundManager::Dance},
  };
  if (auto it = ops.find(method); it != ops.end()) {
    // A probe only asks whether the method exists, so nothing may be played. The argument is
    // otherwise unused.
    if (arg.probe) return true;
    (this->*(it->second))();
    return true;
  }
  return Component::Call(method, arg);
}

void SoundManager::Awake() {
  if (!ClaimInstance()) LogWarn("SoundManager: a second one was created; the first stays");
}

void SoundManager::OnDestroy() {
  ReleaseInstance();
}

void SoundManager::Start() {
  // Despite their names, both fields receive the stored volume settings.
  sfxPitch = static_cast<float>(Prefs().GetSfx());
  soundPitch = static_cast<float>(Prefs().GetSound());
  UpdatePitch();
  // Start runs before the first frame is drawn; the track starts in the next frame's Update.
  musicIn_ = 2;
}

void SoundManager::Update() {
  // The 2 set in Start becomes 1 in the first Update and 0 in the second, which calls BG. BG and
  // Ads set it to -1, so the countdown never fires after either of them.
  if (musicIn_ > 0 && --musicIn_ == 0) BG();
  // The players time their sounds by real time: a paused game halts the music by pitch.
  audio_->SetTime(GetScene().GetClock().RealTime());
}

double SoundManager::GameTime() const {
  return GetScene().GetClock().Time();
}

// Any index past the end gives an empty name, and so does a negative one, which becomes huge as
// size_t. ClipFor then reports it instead of the list being read out of bounds.
const std::string& SoundManager::Element(const std::vector<std::string>& list, size_t index) {
  static const std::string none;
  return index < list.size() ? list[index] : none;
}

// May return an invalid clip, so callers that need a sound test it. The warning appears once per
// operation, not per clip: after a first miss in "Stick", its other missing clips go unmentioned.
AudioClip SoundManager::ClipFor(std::string_view operation, const std::string& name) {
  AudioClip clip;
  if (!name.empty()) clip = audio_->Clip(name);
  if (!clip.IsValid() && reported_.insert(std::string(operation)).second) {
    LogWarn("SoundManager: {} has no clip{}", operation,
            name.empty() ? std::string() : " (\"" + name + "\" not found)");
  }
  return clip;
}

// The level replaces the player's volume and stays in force until something sets it again, even if
// no clip is found. A muted player is left at 0, so the sound makes no noise.
void SoundManager::Named(std::string_view operation, const std::string& name, float level) {
  if (sfx_->Volume() != 0) sfx_->SetVolume(level);
  AudioClip clip = ClipFor(operation, name);
  if (clip.IsValid()) sfx_->PlayOneShot(clip);
}

// Sets volumes, not pitches. It is the one place in this class that can lift a player off 0, as
// the other setters skip a muted player.
void SoundManager::UpdatePitch() {
  sfx_->SetVolume(static_cast<float>(Prefs().GetSfx()));
  sound_->SetVolume(static_cast<float>(Prefs().GetSound()));
}

void SoundManager::BG() {
  // One chain of tracks only: a second start (after the offline pop-up) would otherwise cut the
  // tracks short.
  musicIn_ = -1;
  CancelInvoke("BG");
  if (bg.empty()) {
    // Called only for its warning; there is no track to play.
    ClipFor("BG", std::string());
    return;
  }
  // The upper bound is exclusive: three tracks give 0, 1 or 2. The same track may come up twice in
  // a row.
  const auto pick = static_cast<size_t>(GameRandom().Range(0, static_cast<int>(bg.size())));
  AudioClip clip = ClipFor("BG", bg[pick]);
  sound_->SetClip(clip);
  sound_->Play();
  // Plans the next track for the end of this one. Without a positive length nothing is planned,
  // and the chain ends instead of restarting at once.
  if (clip.Length() > 0) Invoke("BG", static_cast<float>(clip.Length()));
}

// Cancels both the first-track countdown and the planned next track, so no music cuts in. Nothing
// is scheduled afterwards; the tracks return only when BG is called.
void SoundManager::Ads() {
  musicIn_ = -1;
  CancelInvoke("BG");
  sound_->SetClip(ClipFor("Ads", dance));
  sound_->Play();
}

void SoundManager::PauseSound() {
  // Stopped before the button sound, which would otherwise be cut off too. The music keeps its
  // clip at pitch 0 until ContinueSound sets the pitch back to 1.
  sfx_->Stop();
  ButtonSfx();
  sound_->SetPitch(0);
}

void SoundManager::ContinueSound() {
  sound_->SetPitch(1);
}

void SoundManager::ContinueGameSound() {
  sfx_->Play();
}

void SoundManager::Stop() {
  sfx_->SetClip(AudioClip());
  LogInfo("Stop {}", GameTime());
}

void SoundManager::StopSFX() {
  try {
    sfx_->Stop();
  } catch (const std::exception& e) {
    LogError("StopSFX: {}", e.what());
  }
  LogInfo("StopSFX");
}

void SoundManager::PlaySFX(const AudioClip& clip, float vol) {
  if (clip.IsValid()) sfx_->PlayOneShot(clip, vol);
}

// The clip name also serves as the operation, so each missing name is reported once. The volume
// goes to the one-shot, and the player's own level is untouched.
void SoundManager::PlaySFX(std::string_view clipName, float vol) {
  PlaySFX(ClipFor(clipName, std::string(clipName)), vol);
}

// Leaves in temp a number from min up to but not including max that differs from the previous one.
// With temp at 1 and a range of 0 to 3, the result is 0 or 2.
void SoundManager::RandomStick(int min, int max) {
  // With fewer than two choices no different one exists; drawing again would never end.
  if (max - min < 2) {
    temp = min;
    return;
  }
  // Starts equal to temp so that the loop draws at least once.
  int x = temp;
  while (x == temp) x = GameRandom().Range(min, max);
  temp = x;
}

// Replaces the stored music volume with half level until UpdatePitch restores it; muted music
// stays muted.
void SoundManager::SetMusicForPlay() {
  if (sound_->Volume() != 0) sound_->SetVolume(0.5f);
}

void SoundManager::ButtonSfx() {
  try {
    Named("ButtonSfx", button, 1);
  } catch (const std::exception& e) {
    LogError("ButtonSfx: {}", e.what());
  }
}

void SoundManager::Coin() {
  Named("Coin", coin, 1);
}
void SoundManager::Boom() {
  Named("Boom", boom, 1);
}
void SoundManager::BallCollisionSfx() {
  Named("BallCollisionSfx", ballCollision, 1);
}
void SoundManager::BallVBall() {
  Named("BallVBall", ballVBall, 1);
}
void SoundManager::Balloon() {
  Named("Balloon", objVBallon, 1);
}
void SoundManager::BallExplose() {
  Named("BallExplose", ballExplose, 1);
}
void SoundManager::ObjVObj() {
  Named("ObjVObj", objVObj, 1);
}

// Limits how often the sound plays, in game time: with a timeDelay1 of 0.2, a sound at 5.0 blocks
// calls until about 5.2. Calls in between are dropped, not queued.
void SoundManager::ObjVGlass() {
  const double now = GameTime();
  if (now <= timer1) return;
  Named("ObjVGlass", objVGlass, 1);
  timer1 = static_cast<float>(now + timeDelay1);
}

void SoundManager::BreakGlass() {
  const double now = GameTime();
  if (now <= timer) return;
  // Draws from the first three entries. This sound has its own timer, so it neither blocks
  // ObjVGlass nor is blocked by it.
  Named("BreakGlass", Element(breakGlass, static_cast<size_t>(GameRandom().Range(0, 3))), 1);
  timer = static_cast<float>(now + timeDelay);
}

void SoundManager::Spring() {
  Named("Spring", spring, 1);
}
void SoundManager::Teleport() {
  Named("Teleport", teleport, 1);
}
void SoundManager::WaterDrop() {
  Named("WaterDrop", water, 1);
}
void SoundManager::WaterDropHome() {
  Named("WaterDropHome", waterDrop, 1);
}
void SoundManager::WaterFilling() {
  Named("WaterFilling", water_filling, 1);
}
void SoundManager::CupDrop() {
  Named("CupDrop", cupDrop, 1);
}
void SoundManager::CupDrop2() {
  Named("CupDrop2", cupdrop2, 1);
}
void SoundManager::StarAppear() {
  Named("StarAppear", starAppear, 0.8f);
}
void SoundManager::EndChapter() {
  Named("EndChapter", endChapter, 0.7f);
}
void SoundManager::Alarm() {
  Named("Alarm", alarm, 0.5f);
}
void SoundManager::FireWork() {
  Named("FireWork", fireWork, 1);
}
void SoundManager::FireWorkActive() {
  Named("FireWorkActive", fireWorkAcive, 1);
}

void SoundManager::FireWorkFly() {
  // Stops the effects player before the new sound, as Slap, GirlLaugh and CatchedThief do; the
  // order matters, since a later Stop would hit the new sound itself.
  sfx_->Stop();
  Named("FireWorkFly", fireWorkFly, 1);
}

void SoundManager::Slap() {
  sfx_->Stop();
  Named("Slap", slap, 1);
}

void SoundManager::GirlLaugh() {
  sfx_->Stop();
  Named("GirlLaugh", girlLaugh, 1);
}

void SoundManager::CatchedThief() {
  sfx_->Stop();
  // The slots of stickAudio are fixed: 0 for Laugh, 1 here, 2 for StickHurt and 3 for Whistle.
  // Reordering the list changes which sound each method plays.
  Named("CatchedThief", Element(stickAudio, 1), 1);
}

void SoundManager::Laugh() {
  Named("Laugh", Element(stickAudio, 0), 1);
}
void SoundManager::StickHurt() {
  Named("StickHurt", Element(stickAudio, 2), 1);
}

void SoundManager::Whistle() {
  // Loud on every third call: counts 0, 1, 2, 3 give 0.8, 0.1, 0.1, 0.8.
  const float level = whistleRan % 3 == 0 ? 0.8f : 0.1f;
  ++whistleRan;
  Named("Whistle", Element(stickAudio, 3), level);
}

void SoundManager::Stick() {
  // Shares temp as the memory of the last pick, so the same entry does not play twice in a row.
  RandomStick(0, 3);
  Named("Stick", Element(stickAngry, static_cast<size_t>(temp)), 1);
}

void SoundManager::Chew() {
  // Only every third call, starting at a count of 0, makes a sound; the count rises on the silent
  // calls too. The draw gives 1, 2 or 3, and 3 falls to the default case.
  if (b % 3 == 0) {
    switch (GameRandom().Range(1, 4)) {
      case 1:
        Named("Chew", chew, 1);
        break;
      case 2:
        Named("Chew", chew2, 1);
        break;
      default:
        Named("Chew", chew3, 1);
        break;
    }
  }
  ++b;
}

void SoundManager::Snoring() {
  // Plays on every third call, like Chew, but with its own count.
  if (a % 3 == 0) Named("Snoring", snoring, 1);
  ++a;
}

void SoundManager::Falling() {
  Named("Falling", falling, 1);
}
void SoundManager::TiengMuoi() {
  Named("TiengMuoi", tiengmuoi, 1);
}
void SoundManager::DiTrenCo() {
  Named("DiTrenCo", ditrenco, 1);
}

void SoundManager::AnTao() {
  // Unlike Stick, this keeps no memory of the last pick, so the same sound can repeat.
  Named("AnTao", Element(antao, static_cast<size_t>(GameRandom().Range(0, 3))), 1);
}

void SoundManager::NemDep() {
  Named("NemDep", nemdep, 1);
}
void SoundManager::GameOver() {
  Named("GameOver", gameOver, 1);
}

// Set as the player's own clip and not as a one-shot, so that it can loop. Stop takes that clip
// away again, and ContinueGameSound calls Play on the same player. A missing clip is reported but
// still set, which replaces the earlier one.
void SoundManager::Dance() {
  if (sfx_->Volume() != 0) sfx_->SetVolume(1);
  sfx_->SetClip(ClipFor("Dance", dance));
  sfx_->Play();
  sfx_->SetLoop(true);
  LogInfo("Dance!!! {}", GameTime());
}

}  // namespace tellomi
