/*
 * Checks how the audio system finds clips, measures them and decides between the device and silent
 * running. Tests with a parameter run once silent and once asking for the device. The others
 * choose for themselves or set an environment variable, which has to be in place before the system
 * is built. Clips are compared through their handles and lengths, so no test needs to listen to
 * anything.
 */
#include "platform/audio/audio_system.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "audio/audio_test_util.h"
#include "platform/audio/audio_player.h"

namespace tellomi {
namespace {

// Has no members, because the tests must build the system themselves, after the environment is set
// up.
class AudioSystemTest : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Backends, AudioSystemTest, ::testing::Values(true, false),
                         test::BackendName);

TEST_P(AudioSystemTest, MissingClipPlaysNothingAndLogsOnce) {
  AudioSystem audio(AudioOptions{.silent = GetParam()});
  AudioPlayer player(audio, "sfx");
  // Starts after the system is built, so messages from opening the device are not counted.
  test::LogCapture log;

  AudioClip clip = audio.Clip("no_such_sound");
  EXPECT_FALSE(clip.IsValid());
  EXPECT_EQ(clip.Name(), "no_such_sound");
  EXPECT_EQ(clip.Length(), 0.0);
  // Asks for the missing clip a second time; together with the three calls below this must still
  // leave one log line, not one per attempt.
  EXPECT_EQ(audio.Clip("no_such_sound"), clip);
  player.PlayOneShot(clip);
  player.SetClip(clip);
  player.Play();

  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(audio.PlayCount("no_such_sound"), 0);
  EXPECT_EQ(log.Count("no_such_sound"), 1);
}

TEST_P(AudioSystemTest, EmptyNameIsNoClipAndNoComplaint) {
  AudioSystem audio(AudioOptions{.silent = GetParam()});
  test::LogCapture log;
  EXPECT_FALSE(audio.Clip("").IsValid());
  EXPECT_EQ(log.Count("clip"), 0);
}

// Guards the generated assets: every file decodes, and a silent run times it like the device.
TEST(AudioAssetsTest, EveryCommittedClipLoadsWithTheSameLengthEverywhere) {
  // One system always measures silently while the other may decode for the device. If no device
  // opens, both are silent, and the test still proves that each file loads.
  AudioSystem silent(AudioOptions{.silent = true});
  AudioSystem device;
  if (device.IsSilent()) GTEST_LOG_(INFO) << "no audio device; comparing silent backends only";
  int clips = 0;
  for (const auto& entry : std::filesystem::directory_iterator(silent.AudioDirectory())) {
    if (entry.path().extension() != ".ogg") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    ++clips;
    AudioClip timed = silent.Clip(name);
    AudioClip decoded = device.Clip(name);
    ASSERT_TRUE(timed.IsValid());
    ASSERT_TRUE(decoded.IsValid());
    EXPECT_GT(timed.Length(), 0.02);
    EXPECT_NEAR(decoded.Length(), timed.Length(), 0.002);
    if (name.starts_with("bg_")) {
      EXPECT_GE(timed.Length(), 16.0);
      EXPECT_LE(timed.Length(), 30.0);
    }
  }
  // A wrong or empty folder would let the loop pass without checking a thing.
  EXPECT_GT(clips, 40);
}

TEST(AudioSystemDeviceTest, OnlyOneSystemHoldsTheDevice) {
  auto first = std::make_unique<AudioSystem>();
  if (first->IsSilent()) GTEST_SKIP() << "no audio device, not even the dummy driver";
  {
    AudioSystem second;
    EXPECT_TRUE(second.IsSilent());
  }
  // Destroying the second system must not release the device that the first one still holds.
  EXPECT_FALSE(first->IsSilent());
  first.reset();
  AudioSystem third;
  EXPECT_FALSE(third.IsSilent()) << "the device is free again";
}

// Sets a variable for the life of the object. Declare it before the system that is to read it. The
// name is kept as a pointer, so it has to outlive the object, as a string literal does.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { unsetenv(name_); }
  // A copy would unset the variable a second time, and earlier than intended.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
};

TEST_P(AudioSystemTest, EnvironmentPicksAssetsAndWavClips) {
  test::AudioTempDir dir;
  std::filesystem::create_directories(dir.Path() / "audio");
  // 11025 frames at 22050 per second make the 0.5 s expected below.
  test::WriteWav(dir.File("audio/tone.wav"), {.rate = 22050, .channels = 1, .frames = 11025});
  ScopedEnv assets("TELLOMI_ASSETS", dir.Path().string());

  AudioSystem audio(AudioOptions{.silent = GetParam()});
  EXPECT_EQ(audio.AudioDirectory(), (dir.Path() / "audio").string());
  AudioClip tone = audio.Clip("tone");
  ASSERT_TRUE(tone.IsValid());
  EXPECT_NEAR(tone.Length(), 0.5, 0.001);
  // The name is accepted with its extension too.
  EXPECT_TRUE(audio.Clip("tone.wav").IsValid());
  EXPECT_EQ(audio.Clip("tone"), tone) << "cached";
}

TEST(AudioSystemDeviceTest, EnvironmentCanAskForSilence) {
  ScopedEnv silent("TELLOMI_SILENT_AUDIO", "1");
  AudioSystem audio;
  EXPECT_TRUE(audio.IsSilent());
  EXPECT_TRUE(audio.Clip("coin").IsValid()) << "clips still load for their lengths";
}

}  // namespace
}  // namespace tellomi
