/*
 * Lends a skin for a limited time and keeps the whole trial in settings, so it outlasts a restart.
 * A non-zero FreeTrialSkin means a trial is running, FreeTrialTime holds its start and LastUseSkin
 * the skin to return to. A level start first tries to begin a trial, then either puts the lent
 * skin on again or ends an expired trial.
 */
#include "progress/skin_trial.h"

#include <chrono>
#include <string>
#include <string_view>

#include "progress/pref_info.h"
#include "progress/prefs.h"

namespace tellomi::skin_trial {

namespace {

// The list is compared as text, entry by entry, as the remote configuration writes it.
bool ListedLevel(int level) {
  const std::string list = ReadText(KeyOf(PrefId::FreeTrialLevel));
  const std::string number = std::to_string(level);
  size_t from = 0;
  while (from <= list.size()) {
    const size_t comma = list.find(',', from);
    const size_t end = comma == std::string::npos ? list.size() : comma;
    // Whole entries must match exactly: "6,20" lists level 20 but not level 2, and an entry with a
    // space or leading zero matches nothing.
    if (std::string_view(list).substr(from, end - from) == number) return true;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return false;
}

int StartAtLevel(int level, Moment now, Random& random) {
  const bool first = ReadInt(KeyOf(PrefId::HalloweenEvent)) == 0;
  if (!first && !ListedLevel(level)) return 0;
  if (ReadInt(KeyOf(PrefId::TrialSkin, level)) != 0 || Running()) return 0;
  PrefBatch batch;
  // This is stored even when no candidate is left, so the next level start no longer counts as the
  // first.
  if (first) WriteInt(KeyOf(PrefId::HalloweenEvent), 1);
  const std::vector<int> candidates = Candidates();
  if (candidates.empty()) return 0;
  const int lent =
      first ? kFirstTrialSkin
            : candidates[static_cast<size_t>(random.Range(0, static_cast<int>(candidates.size())))];
  // Read before the lent skin replaces it, otherwise LastUseSkin would name the lent skin.
  const int worn = PrefInfo::GetHumanSkinID();
  PrefInfo::SetHumanSkinID(lent);
  WriteInt(KeyOf(PrefId::TrialSkin, level), 1);
  WriteInt(KeyOf(PrefId::LastUseSkin), worn);
  WriteInt(KeyOf(PrefId::FreeTrialSkin), lent);
  WriteMoment(KeyOf(PrefId::FreeTrialTime), now);
  return lent;
}

}  // namespace

std::vector<int> Candidates() {
  std::vector<int> out;
  for (int id = kFirstLent; id <= kLastLent; ++id)
    if (!Prefs().GetSkin(id)) out.push_back(id);
  return out;
}

bool Running() {
  return ReadInt(KeyOf(PrefId::FreeTrialSkin)) != 0;
}

LevelStart AtNormalLevel(int level, Moment now, Random& random) {
  LevelStart out;
  out.started = StartAtLevel(level, now, random);
  if (!Running()) return out;
  const int lent = ReadInt(KeyOf(PrefId::FreeTrialSkin));
  const auto since = std::chrono::duration_cast<std::chrono::seconds>(
      now - ReadMoment(KeyOf(PrefId::FreeTrialTime), now));
  // A missing or unreadable start reads as now, so the trial goes on. At exactly 600 seconds it
  // still runs; at 601 it ends.
  if (since.count() > kTrialSeconds) {
    PrefBatch batch;
    out.wear = ReadInt(KeyOf(PrefId::LastUseSkin));
    WriteInt(KeyOf(PrefId::FreeTrialSkin), 0);
    PrefInfo::SetHumanSkinID(out.wear);
    out.ended = lent;
    return out;
  }
  // A skin chosen in the shop meanwhile gives way to the lent one while the trial lasts.
  out.wear = lent;
  PrefInfo::SetHumanSkinID(lent);
  return out;
}

void StartOffered(int skin, Moment now) {
  PrefBatch batch;
  WriteInt(KeyOf(PrefId::LastUseSkin), PrefInfo::GetHumanSkinID());
  WriteInt(KeyOf(PrefId::FreeTrialSkin), skin);
  WriteMoment(KeyOf(PrefId::FreeTrialTime), now);
  PrefInfo::SetHumanSkinID(skin);
}

}  // namespace tellomi::skin_trial
