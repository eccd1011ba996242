/*
 * Checks that a sound's length can be read from the file alone, without an audio system. WAV files
 * are written for each layout and must give frames divided by rate, while files of other kinds,
 * damaged ones and missing ones must give no value. One committed Vorbis file covers the other
 * format.
 */
#include "platform/audio/sound_file_length.h"

#include <gtest/gtest.h>

#include <fstream>

#include "audio/audio_test_util.h"

namespace tellomi {
namespace {

struct WavCase {
  const char* name;
  test::WavLayout layout;
  double seconds;
};

TEST(SoundFileLengthTest, ReadsWavLengthFromHeaders) {
  // The lengths follow from frames over rate, as in 2000 / 8000 = 0.25. A file without samples has
  // a length of 0, which is different from having none.
  const WavCase cases[] = {
      {"mono 16-bit", {.rate = 22050, .channels = 1, .bits = 16, .frames = 11025}, 0.5},
      {"stereo 16-bit", {.rate = 44100, .channels = 2, .bits = 16, .frames = 44100}, 1.0},
      {"8-bit after an odd chunk",
       {.rate = 8000, .channels = 1, .bits = 8, .frames = 2000, .extraChunkFirst = true},
       0.25},
      {"size unknown to the writer",
       {.rate = 8000, .channels = 1, .bits = 16, .frames = 4000, .unknownDataSize = true},
       0.5},
      {"empty", {.rate = 22050, .channels = 1, .bits = 16, .frames = 0}, 0.0},
  };
  test::AudioTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same path is written over for each case, so a length remembered by name would be caught.
    const std::string path = dir.File("clip.wav");
    test::WriteWav(path, c.layout);
    auto length = SoundFileLength(path);
    ASSERT_TRUE(length.has_value());
    EXPECT_NEAR(*length, c.seconds, 1e-9);
  }
}

TEST(SoundFileLengthTest, RejectsFilesItCannotTime) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The entries with zero bytes give their size explicitly; otherwise the string would end at the
  // first zero.
  const Case cases[] = {
      {"empty file", ""},
      {"text", "this is not a sound file at all"},
      {"wav without data", std::string("RIFF\x04\0\0\0WAVE", 12)},
      {"ogg that is not vorbis", std::string("OggS\0\x02", 6) + std::string(60, 'x')},
  };
  test::AudioTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("clip.bin");
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // it is read.
    std::ofstream(path, std::ios::binary) << c.bytes;
    EXPECT_FALSE(SoundFileLength(path).has_value());
  }
  EXPECT_FALSE(SoundFileLength(dir.File("missing.ogg")).has_value());
}

TEST(SoundFileLengthTest, ReadsVorbisLengthFromItsLastPage) {
  // The committed music loop is 8 bars of 0.625 s.
  auto length = SoundFileLength(TELLOMI_SOURCE_DIR "/assets/audio/bg_1.ogg");
  ASSERT_TRUE(length.has_value());
  EXPECT_NEAR(*length, 20.0, 0.001);
}

}  // namespace
}  // namespace tellomi
