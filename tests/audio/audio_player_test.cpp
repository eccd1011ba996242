/*
 * Checks when a player counts as playing by moving the audio system's clock by hand instead of
 * waiting for sound. A case starts something, jumps to just before or just after the moment a clip
 * should end, and asks the player again. The system also keeps a log of started sounds, which is
 * used to check volumes, counts and start times. The last test destroys the system first and goes
 * on using the player.
 */
#include "platform/audio/audio_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "audio/audio_test_util.h"
#include "platform/audio/audio_system.h"

namespace tellomi {
namespace {

// The same timing rules hold whether the device is silent or open (the dummy driver in tests;
// silent again if even that cannot open).
class AudioPlayerTest : public ::testing::TestWithParam<bool> {
 protected:
  // Declared before the player and the clips, which are built from it; they are destroyed before
  // it, in reverse order.
  AudioSystem audio{AudioOptions{.silent = GetParam()}};
  AudioPlayer player{audio, "sfx"};
  AudioClip blip = audio.Clip("button");
  AudioClip track = audio.Clip("bg_1");

  void SetUp() override {
    ASSERT_TRUE(blip.IsValid());
    ASSERT_TRUE(track.IsValid());
    // A start other than 0 makes it visible when a player mixes up clock time with time since the
    // start.
    audio.SetTime(100.0);
  }
  // Moves the clock on from where it is, so successive calls add up.
  void After(double seconds) { audio.SetTime(audio.Time() + seconds); }
  void PlayTrack(bool loop) {
    player.SetClip(track);
    player.SetLoop(loop);
    player.Play();
  }
};

INSTANTIATE_TEST_SUITE_P(Backends, AudioPlayerTest, ::testing::Values(true, false),
                         test::BackendName);

TEST_P(AudioPlayerTest, OneShotsSoundForTheirLengthAndOverlap) {
  const double len = blip.Length();
  player.PlayOneShot(blip);
  EXPECT_TRUE(player.IsPlaying());
  After(len / 2);
  player.PlayOneShot(blip);
  // With a length of L, the first sound covers 0 to L and the second L/2 to 3L/2. The clock is now
  // just past L, and the next step takes it just past 3L/2.
  After(len / 2 + 0.001);  // the first is over, the second is not
  EXPECT_TRUE(player.IsPlaying());
  After(len / 2);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(audio.PlayCount("button"), 2);
}

TEST_P(AudioPlayerTest, ClipEndsUnlessLooping) {
  PlayTrack(false);
  After(track.Length() - 0.01);
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_NEAR(player.Time(), track.Length() - 0.01, 1e-6);
  After(0.02);
  EXPECT_FALSE(player.IsPlaying());
  // A clip that has ended reports position 0, not its length.
  EXPECT_EQ(player.Time(), 0.0);

  PlayTrack(true);
  // Five whole passes drop out of the position, which leaves 1.5 s into the sixth.
  After(track.Length() * 5 + 1.5);
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_NEAR(player.Time(), 1.5, 1e-6);
  player.Stop();
  EXPECT_FALSE(player.IsPlaying());
}

TEST_P(AudioPlayerTest, LoopSwitchedWhilePlaying) {
  // Set looping right after Play, as the dance tune is started.
  PlayTrack(false);
  player.SetLoop(true);
  After(track.Length() * 3);
  EXPECT_TRUE(player.IsPlaying());

  // Switched off mid-pass: the pass finishes, no more.
  After(track.Length() * 0.5);
  // The clock is at 3.5 passes. At 3.95 the fourth pass still sounds, at 4.05 it is over.
  player.SetLoop(false);
  After(track.Length() * 0.45);
  EXPECT_TRUE(player.IsPlaying());
  After(track.Length() * 0.1);
  EXPECT_FALSE(player.IsPlaying());
}

TEST_P(AudioPlayerTest, PitchZeroHoldsEverySoundWhereItIs) {
  player.PlayOneShot(blip);
  // Held before any of it was heard, so its full length is still to come when the pitch returns to
  // 1. At exactly that length it already counts as over.
  player.SetPitch(0.0f);
  After(60.0);
  EXPECT_TRUE(player.IsPlaying()) << "a held one-shot";
  player.SetPitch(1.0f);
  After(blip.Length());
  EXPECT_FALSE(player.IsPlaying());

  PlayTrack(false);
  After(3.0);
  player.SetPitch(0.0f);
  After(60.0);
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_NEAR(player.Time(), 3.0, 1e-6);
  player.SetPitch(1.0f);
  // The position is 3 + 2 = 5 s; the 60 s spent at pitch 0 add nothing.
  After(2.0);
  EXPECT_NEAR(player.Time(), 5.0, 1e-6) << "the track goes on from where it stopped";
}

TEST_P(AudioPlayerTest, PitchChangesTheLengthOfLaterSounds) {
  struct Case {
    float pitch;
    double factor;  // of the clip's length
  };
  for (const Case c : {Case{2.0f, 0.5}, Case{0.5f, 2.0}, Case{1.0f, 1.0}}) {
    SCOPED_TRACE(c.pitch);
    player.SetPitch(c.pitch);
    player.PlayOneShot(blip);
    // Looks 2 ms before and 2 ms after the expected end. Pitch 2 halves the time a clip takes,
    // pitch 0.5 doubles it.
    After(blip.Length() * c.factor - 0.002);
    EXPECT_TRUE(player.IsPlaying());
    After(0.004);
    EXPECT_FALSE(player.IsPlaying());
  }
}

TEST_P(AudioPlayerTest, StopPlayAndClipChanges) {
  PlayTrack(true);
  player.PlayOneShot(blip);
  player.Stop();
  EXPECT_FALSE(player.IsPlaying()) << "Stop cuts one-shots too";

  player.Play();
  After(4.0);
  player.Play();
  EXPECT_EQ(player.Time(), 0.0) << "Play starts over";

  player.SetClip(track);
  EXPECT_TRUE(player.IsPlaying()) << "the same clip again changes nothing";
  // A different clip stops the one that is playing, and the new one does not start by itself.
  player.SetClip(blip);
  EXPECT_FALSE(player.IsPlaying());

  // Takes the clip away, so Play has nothing to start and adds nothing to the log.
  player.SetClip({});
  player.Play();
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(audio.PlayCount(""), 0);
}

TEST_P(AudioPlayerTest, LogKeepsWhatStartedAndAtWhichVolume) {
  // A second player on the same system: both write to one log, each under its own name.
  AudioPlayer music(audio, "music");
  music.SetVolume(0.5f);
  music.SetClip(track);
  music.SetLoop(true);
  music.Play();
  player.SetVolume(0.8f);
  // The logged volume is the player's times the one given here: 0.8 * 0.5 = 0.4. Later changes to
  // the player leave the entry as it is.
  player.PlayOneShot(blip, 0.5f);
  player.SetVolume(0.0f);
  player.PlayOneShot(blip);  // muted sounds still start, silently

  const auto& plays = audio.RecentPlays();
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[0].clip, "bg_1");
  EXPECT_EQ(plays[0].player, "music");
  EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
  EXPECT_TRUE(plays[0].loop);
  EXPECT_EQ(plays[0].time, 100.0);
  EXPECT_EQ(plays[1].player, "sfx");
  EXPECT_FLOAT_EQ(plays[1].volume, 0.4f);
  EXPECT_FLOAT_EQ(plays[2].volume, 0.0f);
  using Counts = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(audio.PlayCounts(), (Counts{{"bg_1", 1}, {"button", 2}}));

  audio.ClearPlayLog();
  EXPECT_TRUE(audio.RecentPlays().empty());
  EXPECT_EQ(audio.PlayCount("button"), 0);
}

TEST_P(AudioPlayerTest, RecentPlaysAreBoundedButCountsAreNot) {
  const size_t extra = 10;
  for (size_t i = 0; i < AudioSystem::kMaxRecentPlays + extra; ++i) {
    // Gives each entry its own index as start time, so the entries that were dropped can be told
    // from the ones kept.
    audio.SetTime(static_cast<double>(i));
    player.PlayOneShot(blip);
  }
  ASSERT_EQ(audio.RecentPlays().size(), AudioSystem::kMaxRecentPlays);
  // The oldest ten, with times 0 to 9, have made room, so the log now begins at 10. The count
  // still includes them.
  EXPECT_EQ(audio.RecentPlays().front().time, static_cast<double>(extra));
  EXPECT_EQ(audio.PlayCount("button"), static_cast<int>(AudioSystem::kMaxRecentPlays + extra));
}

TEST_P(AudioPlayerTest, VolumeAndPitchAreClamped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in, volume, pitch;
  };
  // Volume is kept within 0 to 1 and pitch within 0 to 3. NaN needs its own handling, since
  // comparisons with it are false and an ordinary clamp would let it through; it becomes 0 for
  // both.
  const Case cases[] = {
      {-0.5f, 0.0f, 0.0f}, {0.25f, 0.25f, 0.25f}, {1.0f, 1.0f, 1.0f},
      {1.5f, 1.0f, 1.5f},  {10.0f, 1.0f, 3.0f},   {nan, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    player.SetVolume(c.in);
    player.SetPitch(c.in);
    EXPECT_EQ(player.Volume(), c.volume);
    EXPECT_EQ(player.Pitch(), c.pitch);
  }

  player.SetPitch(1.0f);
  player.SetVolume(0.5f);
  // The scale of a one-shot is limited to 0 to 1 before it is multiplied in: 4 counts as 1, giving
  // 0.5, and -1 counts as 0.
  player.PlayOneShot(blip, 4.0f);
  player.PlayOneShot(blip, -1.0f);
  EXPECT_FLOAT_EQ(audio.RecentPlays()[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(audio.RecentPlays()[1].volume, 0.0f);
}

TEST_P(AudioPlayerTest, BurstBeyondTheChannelsStillCountsAndTimes) {
  // Starts far more sounds at once than need find a free channel; timing and counting must not
  // depend on whether they got one.
  for (int i = 0; i < 100; ++i) player.PlayOneShot(blip);
  After(blip.Length() / 2);
  player.PlayOneShot(blip);
  // At 1.25 lengths the first hundred are over and only the late one, which ends at 1.5, can keep
  // the player busy.
  After(blip.Length() * 0.75);
  EXPECT_TRUE(player.IsPlaying());
  After(blip.Length() * 0.5);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(audio.PlayCount("button"), 101);
}

TEST(AudioPlayerLifetimeTest, PlayersAndClipsMayOutliveTheSystem) {
  // Held by pointer so that it can be destroyed before the player and the clip; as plain locals
  // they would go in the opposite order.
  auto audio = std::make_unique<AudioSystem>();
  AudioPlayer player(*audio, "music");
  AudioClip clip = audio->Clip("bg_2");
  player.SetClip(clip);
  player.SetLoop(true);
  player.Play();
  audio.reset();

  EXPECT_FALSE(player.IsPlaying());
  // These calls reach a player whose system is gone. They must do nothing audible and not crash,
  // while the volume is still remembered by the player itself.
  player.Play();
  player.PlayOneShot(clip);
  player.SetVolume(0.3f);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.Volume(), 0.3f);
}

}  // namespace
}  // namespace tellomi
