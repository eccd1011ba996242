/*
 * Plays sounds through the sound manager of a loaded scene and checks what reached the audio
 * system: play counts by clip, volumes, and the state of the music and effects players. Tests load
 * the scene, call the manager's named sounds and read the outcome back through the audio system's
 * record of plays. Switches that should hold from the start are saved before loading. Gaps between
 * sounds and changes of track are reached by letting the scene run for a while, so the order of
 * calls and runs is part of each test. The last test checks the vibration switch without a scene.
 */
#include <sstream>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "platform/audio/audio_player.h"
#include "presentation/vibration.h"

namespace tellomi {
namespace {

class SoundTest : public FlowTest {
 public:
  SoundManager& Sound() { return *SoundManager::Instance(); }
  AudioSystem& Audio() { return Sound().Audio(); }
  // Volumes of the effects started since the last call, in order.
  std::vector<float> NewVolumes(const std::string& clip) {
    std::vector<float> out;
    const auto& plays = Audio().RecentPlays();
    // The mark is an index into the record of plays, so it holds as long as that record only grows
    // at its end.
    for (size_t i = seen_; i < plays.size(); ++i)
      if (plays[i].clip == clip) out.push_back(plays[i].volume);
    // The mark moves past plays of other clips too, so asking for one clip discards the rest.
    // Tests use this by calling once and ignoring the result, to skip what loading started.
    seen_ = plays.size();
    return out;
  }

 private:
  size_t seen_ = 0;
};

TEST_F(SoundTest, AFreshInstallStartsWithMusicAndEffectsOn) {
  Load();
  Frames(2);  // the first track starts once the first frame is out
  EXPECT_FLOAT_EQ(Sound().sound().Volume(), 1);
  EXPECT_FLOAT_EQ(Sound().sfx().Volume(), 1);
  EXPECT_FLOAT_EQ(Sound().soundPitch, 1);
  EXPECT_TRUE(Sound().sound().IsPlaying()) << "a background track";
  // Either track may come first, so only the sum is fixed.
  EXPECT_EQ(Audio().PlayCount("bg_1") + Audio().PlayCount("bg_2"), 1);
}

TEST_F(SoundTest, StoredSwitchesAreTheVolumes) {
  // Saved before loading, because the players take their first volumes from the stored switches.
  Prefs().SaveSound(0);
  Prefs().SaveSfx(0);
  Load();
  EXPECT_FLOAT_EQ(Sound().sound().Volume(), 0);
  EXPECT_FLOAT_EQ(Sound().sfx().Volume(), 0);
  Prefs().SaveSfx(1);
  // The effects player is expected to follow a switch changed after loading once this call has
  // run.
  Sound().UpdatePitch();
  EXPECT_FLOAT_EQ(Sound().sfx().Volume(), 1);
}

TEST_F(SoundTest, EveryNamedSoundOfTheSceneHasItsClip) {
  Load();
  const std::vector<std::string> ops = {
      "ButtonSfx", "Coin",           "Boom",         "BallCollisionSfx",
      "BallVBall", "Balloon",        "BallExplose",  "ObjVObj",
      "ObjVGlass", "BreakGlass",     "Spring",       "Teleport",
      "WaterDrop", "WaterDropHome",  "WaterFilling", "CupDrop",
      "CupDrop2",  "StarAppear",     "EndChapter",   "Alarm",
      "FireWork",  "FireWorkActive", "FireWorkFly",  "Slap",
      "GirlLaugh", "CatchedThief",   "Laugh",        "StickHurt",
      "Whistle",   "Stick",          "Chew",         "Snoring",
      "Falling",   "TiengMuoi",      "DiTrenCo",     "AnTao",
      "NemDep",    "GameOver"};
  // Drops anything reported while loading, so what is found below comes from the named sounds
  // alone.
  problems_.clear();
  for (const std::string& op : ops) {
    const size_t before = Audio().RecentPlays().size();
    ASSERT_TRUE(Sound().Call(op, {})) << op;
    // Exactly one new play per name: a sound that starts two clips fails here just as a silent one
    // does.
    EXPECT_EQ(Audio().RecentPlays().size(), before + 1) << op << " played nothing";
    Run(0.5);  // past the glass gaps
  }
  // Taking the front of an empty list is harmless here, since gtest evaluates the streamed message
  // only when the check fails.
  EXPECT_TRUE(problems_.empty()) << problems_.front();
}

TEST_F(SoundTest, ASoundWithoutAClipIsReportedOnce) {
  Load();
  // Takes the clip away from a sound that has one, so both calls below find nothing to play; only
  // the first may add a report.
  Sound().boom.clear();
  problems_.clear();
  Sound().Boom();
  Sound().Boom();
  ASSERT_EQ(problems_.size(), 1u);
  EXPECT_NE(problems_[0].find("Boom"), std::string::npos);
}

struct LevelCase {
  const char* name;
  int sfxSwitch;
  // The effects player's volume right after each sound, which is the sound's own level times the
  // switch: 0.8 * 1 = 0.8, and 0.8 * 0 = 0.
  float starVolume, coinVolume;
};

class SoundLevelTest : public SoundTest, public ::testing::WithParamInterface<LevelCase> {};

const LevelCase kLevels[] = {
    {"EffectsOn", 1, 0.8f, 1.0f},
    {"EffectsMuted", 0, 0.0f, 0.0f},
};

TEST_P(SoundLevelTest, LevelsOfTheNamedSounds) {
  const LevelCase& c = GetParam();
  Prefs().SaveSfx(c.sfxSwitch);
  Load();
  NewVolumes("");
  // The quieter sound goes first. It leaves the shared player at 0.8, so the coin has to set its
  // own level rather than inherit that one.
  Sound().StarAppear();
  EXPECT_FLOAT_EQ(Sound().sfx().Volume(), c.starVolume);
  EXPECT_EQ(NewVolumes("star_appear"), std::vector<float>{c.starVolume}) << "plays, maybe silently";
  Sound().Coin();
  EXPECT_FLOAT_EQ(Sound().sfx().Volume(), c.coinVolume);
}

INSTANTIATE_TEST_SUITE_P(Table, SoundLevelTest, ::testing::ValuesIn(kLevels),
                         [](const auto& p) { return std::string(p.param.name); });

// The gap counts from the last knock that played. Two knocks at once give one play; 0.1 s later
// the third is still inside the 0.2 s gap; at 0.1 + 0.15 = 0.25 s the fourth plays. If the refused
// third knock restarted the gap, only 0.15 s would have passed and the fourth would stay silent.
TEST_F(SoundTest, GlassKnocksCloserThanTheGapPlayOnce) {
  Load();
  Sound().timeDelay1 = 0.2f;
  // Lets the gap run out first, so the first knock is not held back.
  Run(0.3);
  Sound().ObjVGlass();
  Sound().ObjVGlass();
  Run(0.1);
  Sound().ObjVGlass();
  EXPECT_EQ(Audio().PlayCount("obj_v_glass"), 1);
  Run(0.15);
  Sound().ObjVGlass();
  EXPECT_EQ(Audio().PlayCount("obj_v_glass"), 2);
}

TEST_F(SoundTest, WhistlesAreLoudEveryThirdTime) {
  Load();
  NewVolumes("");
  for (int i = 0; i < 6; ++i) Sound().Whistle();
  const std::vector<float> want = {0.8f, 0.1f, 0.1f, 0.8f, 0.1f, 0.1f};
  EXPECT_EQ(NewVolumes("stick_whistle"), want);
}

TEST_F(SoundTest, AngrySticksNeverRepeatAndChewsAndSnoresPlayEveryThirdCall) {
  Load();
  // Not a valid choice, so the first stick passes the comparison whatever it is.
  int last = -1;
  for (int i = 0; i < 30; ++i) {
    Sound().Stick();
    EXPECT_NE(Sound().temp, last);
    EXPECT_GE(Sound().temp, 0);
    EXPECT_LT(Sound().temp, 3);
    last = Sound().temp;
  }
  // Every third call plays, beginning with the first: of 7 chews the 1st, 4th and 7th, and of 4
  // snores the 1st and 4th.
  for (int i = 0; i < 7; ++i) Sound().Chew();
  EXPECT_EQ(Audio().PlayCount("chew_1") + Audio().PlayCount("chew_2") + Audio().PlayCount("chew_3"),
            3);
  for (int i = 0; i < 4; ++i) Sound().Snoring();
  EXPECT_EQ(Audio().PlayCount("snoring"), 2);
  // The upper bound is excluded, so 2 is the only candidate. It may also be the previous choice,
  // where drawing again until the value differs would loop forever.
  Sound().RandomStick(2, 3);  // a single choice must not hang
  EXPECT_EQ(Sound().temp, 2);
}

TEST_F(SoundTest, PausingHaltsTheTrackWhereItIs) {
  Load();
  Run(1);
  Sound().PauseSound();
  const double at = Sound().sound().Time();
  Run(1);
  EXPECT_NEAR(Sound().sound().Time(), at, 1e-6);
  Sound().ContinueSound();
  Run(0.5);
  EXPECT_NEAR(Sound().sound().Time(), at + 0.5, 0.05) << "continues from where it stopped";
}

TEST_F(SoundTest, TracksFollowEachOther) {
  Load();
  Frames(2);
  // Read before running on, because the next track may have another length.
  const double length = Sound().sound().Clip().Length();
  ASSERT_GT(length, 0);
  Run(length + 0.5);
  EXPECT_EQ(Audio().PlayCount("bg_1") + Audio().PlayCount("bg_2"), 2);
  // Restarting the music does not start a second chain of tracks.
  Sound().Ads();
  Sound().BG();
  Sound().BG();
  const int started = Audio().PlayCount("bg_1") + Audio().PlayCount("bg_2");
  // Runs just past the end of the current track, whose length is read afresh. One chain adds one
  // play; a leftover chain from the restarts would add another.
  Run(Sound().sound().Clip().Length() + 0.25);
  EXPECT_EQ(Audio().PlayCount("bg_1") + Audio().PlayCount("bg_2"), started + 1);
}

TEST_F(SoundTest, DanceLoopsOnTheEffectsPlayer) {
  Load();
  Sound().Dance();
  EXPECT_TRUE(Sound().sfx().Loop());
  EXPECT_EQ(Sound().sfx().Clip().Name(), "dance");
  EXPECT_TRUE(Sound().sfx().IsPlaying());
}

TEST_F(FlowTest, VibrationFollowsItsSwitch) {
  // The count is static and carries over from earlier tests in the same process.
  Vibration::ResetCount();
  EXPECT_TRUE(Vibration::Vibrate(70)) << "on for a fresh install";
  WriteInt(KeyOf(PrefId::Vibration), 0);
  EXPECT_FALSE(Vibration::Vibrate(70));
  // Of the two calls only the one made with the switch on is counted.
  EXPECT_EQ(Vibration::Count(), 1);
}

}  // namespace
}  // namespace tellomi
