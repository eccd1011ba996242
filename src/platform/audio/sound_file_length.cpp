/*
 * Finds a sound's duration by reading a few byte ranges instead of decoding it. SoundFileLength
 * picks a parser from the first twelve bytes: the WAV parser walks the chunks to the sample data,
 * and the Ogg parser pairs the first page's sample rate with the last page's position. Both share
 * one stream through ReadRange, which seeks to absolute offsets, so neither depends on where the
 * last read stopped.
 */
#include "platform/audio/sound_file_length.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace tellomi {
namespace {

uint32_t Le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Le64(const unsigned char* p) {
  return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32;
}

// Gives fewer than `count` bytes when the file ends early, so callers check the size. Clearing the
// stream state lets the next seek work after such a short read.
std::vector<unsigned char> ReadRange(std::ifstream& in, uint64_t offset, uint64_t count) {
  std::vector<unsigned char> bytes(count);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  in.clear();
  return bytes;
}

std::optional<double> WavLength(std::ifstream& in, uint64_t size) {
  uint64_t pos = 12;
  uint32_t byteRate = 0;
  while (pos + 8 <= size) {
    auto header = ReadRange(in, pos, 8);
    if (header.size() < 8) return std::nullopt;
    uint64_t chunkSize = Le32(header.data() + 4);
    if (std::memcmp(header.data(), "fmt ", 4) == 0) {
      auto fmt = ReadRange(in, pos + 8, 16);
      if (fmt.size() < 16) return std::nullopt;
      byteRate = Le32(fmt.data() + 8);
    } else if (std::memcmp(header.data(), "data", 4) == 0) {
      if (byteRate == 0) return std::nullopt;
      // Streams written without knowing their end carry a bogus size: trust the file instead.
      uint64_t available = size - (pos + 8);
      // 88200 data bytes at 176400 bytes a second give 0.5.
      return static_cast<double>(std::min(chunkSize, available)) / byteRate;
    }
    // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
    pos += 8 + chunkSize + (chunkSize & 1);
  }
  return std::nullopt;
}

// The identification header gives the rate; the last page's granule position the sample count.
std::optional<double> VorbisLength(std::ifstream& in, uint64_t size) {
  auto first = ReadRange(in, 0, 27 + 255 + 30);
  if (first.size() < 28) return std::nullopt;
  size_t packet = 27 + first[26];
  if (first.size() < packet + 16 || std::memcmp(first.data() + packet, "\x01vorbis", 7) != 0) {
    return std::nullopt;
  }
  uint32_t serial = Le32(first.data() + 14);
  uint32_t rate = Le32(first.data() + packet + 12);
  if (rate == 0) return std::nullopt;

  // The largest Ogg page is 65307 bytes, so a tail of that size can hold the last page whole.
  constexpr uint64_t kMaxPage = 27 + 255 + 255 * 255;
  uint64_t from = size > kMaxPage ? size - kMaxPage : 0;
  auto tail = ReadRange(in, from, size - from);
  if (tail.size() < 27) return std::nullopt;
  // Going backwards makes the first match the latest page. A granule of all ones means that no
  // packet ends on that page, so the search goes on.
  for (size_t i = tail.size() - 27 + 1; i-- > 0;) {
    const unsigned char* page = tail.data() + i;
    if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) continue;
    uint64_t granule = Le64(page + 6);
    if (granule == ~uint64_t{0} || Le32(page + 14) != serial) continue;
    return static_cast<double>(granule) / rate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> SoundFileLength(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  auto end = in.tellg();
  if (end < 12) return std::nullopt;
  auto size = static_cast<uint64_t>(end);
  auto magic = ReadRange(in, 0, 12);
  if (magic.size() < 12) return std::nullopt;
  if (std::memcmp(magic.data(), "RIFF", 4) == 0 && std::memcmp(magic.data() + 8, "WAVE", 4) == 0) {
    return WavLength(in, size);
  }
  if (std::memcmp(magic.data(), "OggS", 4) == 0) return VorbisLength(in, size);
  return std::nullopt;
}

}  // namespace tellomi
