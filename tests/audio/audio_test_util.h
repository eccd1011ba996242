/*
 * Shared helpers for the audio tests: a temporary folder, a recorder of log lines, readable names
 * for the two backends and a writer of small WAV files. Folder and recorder work by scope, so a
 * test declares them before the code they serve and cleans up by leaving. The writer computes the
 * header from the layout, so a test knows the length as frames divided by rate.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/log.h"

namespace tellomi::test {

// A fresh folder per test, removed afterwards.
class AudioTempDir {
 public:
  AudioTempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tellomi-audio-XXXXXX").string();
    // mkdtemp writes the final name over the six X characters, so it needs a buffer it may change;
    // the path is taken afterwards.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~AudioTempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  AudioTempDir(const AudioTempDir&) = delete;
  AudioTempDir& operator=(const AudioTempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Collects log lines for the life of the object.
class LogCapture {
 public:
  LogCapture() {
    // The observer holds this object's address. That is why the destructor removes it and why
    // copying is ruled out. The text is copied, since a view does not own its characters.
    SetLogObserver([this](LogLevel level, std::string_view text) {
      lines_.emplace_back(level, std::string(text));
    });
  }
  ~LogCapture() { SetLogObserver({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  int Count(std::string_view needle) const {
    int n = 0;
    // Counts lines, not occurrences: a line holding the text twice adds one.
    for (const auto& [level, text] : lines_) n += text.find(needle) != std::string::npos;
    return n;
  }

 private:
  std::vector<std::pair<LogLevel, std::string>> lines_;
};

// Names the backend parameter of tests that run silent and on the device.
inline std::string BackendName(const ::testing::TestParamInfo<bool>& p) {
  return p.param ? "Silent" : "Device";
}

struct WavLayout {
  uint32_t rate = 22050;
  uint16_t channels = 1;
  uint16_t bits = 16;
  uint32_t frames = 0;
  bool extraChunkFirst = false;  // an odd-sized chunk before "data", padded as RIFF requires
  bool unknownDataSize = false;  // data size written as 0xFFFFFFFF, as streaming writers do
};

// A PCM WAV file of silence.
inline void WriteWav(const std::string& path, const WavLayout& layout) {
  std::ofstream out(path, std::ios::binary);
  // WAV numbers are stored low byte first: 22050, which is 0x5622, goes out as 22 56 00 00.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](uint16_t v) {
    out.put(static_cast<char>(v & 0xff));
    out.put(static_cast<char>(v >> 8));
  };
  // Bytes of one frame over all channels, for example 2 * (16 / 8) = 4 for 16-bit stereo.
  const uint32_t block = layout.channels * (layout.bits / 8u);
  const uint32_t dataBytes = layout.frames * block;
  out.write("RIFF", 4);
  // Counts what follows this field: 4 for "WAVE", 24 for the format chunk and 8 for the data
  // header make 36. The extra chunk adds its header of 8, its 3 bytes and 1 byte of padding.
  u32(36 + dataBytes + (layout.extraChunkFirst ? 8 + 4 : 0));
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(layout.channels);
  u32(layout.rate);
  u32(layout.rate * block);
  u16(static_cast<uint16_t>(block));
  u16(layout.bits);
  if (layout.extraChunkFirst) {
    out.write("LIST", 4);
    // States 3 while 4 bytes follow: the padding is not part of the size, so a reader has to round
    // up to find the next chunk.
    u32(3);
    out.write("abc\0", 4);
  }
  out.write("data", 4);
  // Only this field is made unknown; the samples are still written, so the length can be found
  // from the rest of the file.
  u32(layout.unknownDataSize ? 0xffffffffu : dataBytes);
  // Samples of 8 bits are unsigned with their middle at 0x80; wider ones are signed and silent at
  // 0.
  std::vector<char> silence(dataBytes, layout.bits == 8 ? char(0x80) : char(0));
  out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

}  // namespace tellomi::test
