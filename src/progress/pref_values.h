#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/wall_clock.h"
#include "platform/store/key_value_store.h"
#include "progress/pref_keys.h"

namespace tellomi {

using Moment = WallClock::TimePoint;

// Moments are stored as local time text "YYYY-MM-DD HH:MM:SS" (24-hour, zero-padded, e.g.
// "2026-12-23 14:05:09") and read back as local time, so a stored moment returns to the same
// second. Within the repeated hour at the end of daylight saving the text names two instants;
// the parser then takes the one the C library picks.
std::string FormatMoment(Moment t);
// Null for text that is not exactly that form or names no real date.
std::optional<Moment> ParseMoment(std::string_view text);

// Lists are decimal 32-bit integers joined by commas, no spaces: "6,20,50,100".
struct IntListParse {
  std::vector<int32_t> values;  // the pieces that parsed, in order
  int badPieces = 0;            // empty, non-numeric or out of range pieces
};
IntListParse ParseIntList(std::string_view text);
std::string FormatIntList(const std::vector<int32_t>& values);

// The writes of one game event (a win, a purchase, an unlock, a reward) made while this lives
// are stored together or not at all, so a kill in between never leaves half of them.
class PrefBatch {
 public:
  PrefBatch();

 private:
  KeyValueStore::Batch batch_;
};

// Typed access to the active store through the key table. The plain reads use the table's
// default; keys whose default the reader computes take it as an argument.
int32_t ReadInt(const PrefKey& key);
int32_t ReadInt(const PrefKey& key, int32_t def);
void WriteInt(const PrefKey& key, int32_t value);
float ReadFloat(const PrefKey& key);
float ReadFloat(const PrefKey& key, float def);
void WriteFloat(const PrefKey& key, float value);
std::string ReadText(const PrefKey& key);
void WriteText(const PrefKey& key, std::string_view value);
bool HasPref(const PrefKey& key);

// A list whose stored text has a bad piece reads as the table default as a whole: positions
// matter (bands, chapters), so a partial list would shift every later entry.
std::vector<int32_t> ReadIntList(const PrefKey& key);
void WriteIntList(const PrefKey& key, const std::vector<int32_t>& values);

// The table default (a fixed moment or now), truncated to the second as storing would do.
// Stored text that does not parse reads as that default.
Moment ReadMoment(const PrefKey& key);
Moment ReadMoment(const PrefKey& key, Moment def);
// Null when the key is absent or its text does not parse.
std::optional<Moment> ReadMomentIfSet(const PrefKey& key);
void WriteMoment(const PrefKey& key, Moment value);

}  // namespace tellomi
