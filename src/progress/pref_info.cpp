/*
 * Reads and writes the player's levels, stars, chapters, skins and settings as single stored
 * values, with each key built by KeyOf. PrefInfo is a set of plain static accessors; PrefInfo1
 * adds the progress rules and holds just two callbacks, one giving the chapter count and one told
 * of opened chapters. Its setters guard progress: stars and the current level do not go down, and
 * a won level stays won. InitChapterState lays out the chapters and opens the next one through
 * SetChapterState, which checks the chapter count and calls the listener.
 */
#include "progress/pref_info.h"

#include <algorithm>
#include <utility>

#include "level/level_rules.h"
#include "platform/core/log.h"
#include "progress/pref_values.h"

namespace tellomi {

int32_t PrefInfo::GetHumanSkinID() {
  return ReadInt(KeyOf(PrefId::HumanSkin));
}
// Stores the id as given; ownership is a separate flag per skin, written by PrefInfo1::SaveSkin.
void PrefInfo::SetHumanSkinID(int32_t id) {
  WriteInt(KeyOf(PrefId::HumanSkin), id);
}
int32_t PrefInfo::GetCoin() {
  return ReadInt(KeyOf(PrefId::Coin));
}
void PrefInfo::SetCoin(int32_t coin) {
  WriteInt(KeyOf(PrefId::Coin), coin);
}
int32_t PrefInfo::GetLanguage() {
  return ReadInt(KeyOf(PrefId::LanguageKey));
}
void PrefInfo::SetLanguage(int32_t language) {
  WriteInt(KeyOf(PrefId::LanguageKey), language);
}

// The flag is kept per code, so having set it for one code says nothing about the next.
bool PrefInfo::GetRemindUpdate(int32_t code) {
  return ReadInt(KeyOf(PrefId::RemindUpdateVersion, code)) == 1;
}
void PrefInfo::SetRemindUpdate(int32_t code) {
  WriteInt(KeyOf(PrefId::RemindUpdateVersion, code), 1);
}

Moment PrefInfo::SetLastTimePlay(Moment time) {
  WriteMoment(KeyOf(PrefId::LastTime), time);
  return time;
}

void PrefInfo::SetSelectedLevel(int32_t level, GameMode mode) {
  WriteInt(KeyOf(PrefId::SelectedLevel, mode), level);
}

int32_t PrefInfo::GetTotalPlayTime() {
  return ReadInt(KeyOf(PrefId::TotalPlayTime));
}
void PrefInfo::SetTotalPlayTime(int32_t total) {
  WriteInt(KeyOf(PrefId::TotalPlayTime), total);
}

bool PrefInfo1::Awake() {
  if (!ClaimInstance()) {
    LogWarn("PrefInfo1: a second instance was created; the first stays Instance");
    return false;
  }
  // Written on each successful Awake, so skin 0 is owned even on a fresh store.
  SaveSkin(0);
  return true;
}

void PrefInfo1::SetChapterTotalSource(std::function<int32_t()> source) {
  chapterTotalSource_ = std::move(source);
}

// The source is asked again on each call, so a changed count takes effect at once.
int32_t PrefInfo1::ChapterTotal() const {
  return chapterTotalSource_ ? chapterTotalSource_() : LevelRules::kMaxChapters;
}

void PrefInfo1::SetChapterOpenedListener(std::function<void(int32_t)> listener) {
  chapterOpened_ = std::move(listener);
}

void PrefInfo1::SetStarOfLevel(int32_t level, int32_t star, GameMode mode) {
  const PrefKey key = KeyOf(PrefId::StarLevel, level, mode);
  // The check for an existing key lets a first result of 0 stars be recorded. With 3 stored, a new
  // 2 is dropped; with 2 stored, a new 3 replaces it.
  if (HasPref(key) && ReadInt(key) > star) return;
  WriteInt(key, star);
}

int32_t PrefInfo1::GetStar(int32_t level, GameMode mode) const {
  return ReadInt(KeyOf(PrefId::StarLevel, level, mode));
}

int32_t PrefInfo1::GetCurrentLevel(GameMode mode) const {
  return ReadInt(KeyOf(PrefId::CurrentLevel, mode));
}

void PrefInfo1::SetCurrentLevel(int32_t level, GameMode mode) {
  // With 12 stored, both 8 and 12 return here without a write.
  if (GetCurrentLevel(mode) >= level) return;
  WriteInt(KeyOf(PrefId::CurrentLevel, mode), level);
}

// Counts calls, not distinct levels: nothing here checks whether a level was counted before.
void PrefInfo1::IncreaseLevelFinished(GameMode mode) {
  const PrefKey key = KeyOf(PrefId::LevelFinished, mode);
  WriteInt(key, ReadInt(key) + 1);
}

int32_t PrefInfo1::GetLevelFinished(GameMode mode) const {
  return ReadInt(KeyOf(PrefId::LevelFinished, mode));
}

void PrefInfo1::SaveStateLevel(int32_t level, int32_t state) {
  const PrefKey key = KeyOf(PrefId::LevelState, level);
  const int32_t stored = ReadInt(key);
  if (stored == kLevelWon) return;
  PrefBatch batch;  // the skip count and the state change together
  // Only the step from skipped to won changes the count here; marking a level as skipped does not
  // raise it.
  if (state == kLevelWon && stored == kLevelSkipped) SetTotalSkipLevel(-1);
  WriteInt(key, state);
}

// Adds to the stored count instead of replacing it: with 3 stored, -1 leaves 2.
void PrefInfo1::SetTotalSkipLevel(int32_t delta) {
  const PrefKey key = KeyOf(PrefId::TotalSkip);
  WriteInt(key, ReadInt(key) + delta);
}

int32_t PrefInfo1::GetChapterState(int32_t chapter) const {
  return ReadInt(KeyOf(PrefId::Chapter, chapter));
}

void PrefInfo1::SetChapterState(int32_t chapter) {
  if (chapter > ChapterTotal()) return;
  WriteInt(KeyOf(PrefId::Chapter, chapter), kChapterOpen);
  // Called after the write, so the listener can already read the chapter as open. It is also
  // called when the chapter was open before.
  if (chapterOpened_) chapterOpened_(chapter);
}

void PrefInfo1::InitChapterState(int32_t x) {
  // A remote value below 1 would otherwise write keys for chapter 0 and below.
  const int32_t m = std::clamp(x, 1, kLatestPremiumStart);
  const int32_t chapterTotal = ChapterTotal();
  PrefBatch batch;  // one layout, not one per chapter
  // Chapter 1 is opened before the loops because with m = 1 the second loop visits it too, and
  // turns chapters that do not read as open into premium ones.
  WriteInt(KeyOf(PrefId::Chapter, 1), kChapterOpen);
  // With x = 6 and ten chapters, this loop covers 2 to 5 and the next one 6 to 10. When the
  // premium start moves up, chapters that were premium before become closed here and lose their
  // mark.
  for (int32_t j = 2; j < m; ++j) {
    if (GetChapterState(j) != kChapterOpen) WriteInt(KeyOf(PrefId::Chapter, j), kChapterClosed);
    WriteInt(KeyOf(PrefId::ChapterPremium, j), 0);
  }
  // A chapter the player already opened stays open but is still marked premium.
  for (int32_t i = m; i <= chapterTotal; ++i) {
    if (GetChapterState(i) != kChapterOpen) WriteInt(KeyOf(PrefId::Chapter, i), kChapterPremium);
    WriteInt(KeyOf(PrefId::ChapterPremium, i), 1);
  }
  // Standing at the end of a chapter (or at the very start) opens the next one unless it is
  // premium.
  const int32_t current = GetCurrentLevel(GameMode::Normal);
  if (LevelRules::IsChapterEnd(current)) {
    // At the end of the second chapter the division gives 2, so the next is 3; at level 0 it gives
    // chapter 1.
    const int32_t next = current / LevelRules::kLevelsPerChapter + 1;
    // Tests the premium mark and not the state, since an opened chapter can still be premium. A
    // `next` past the last chapter is ignored by SetChapterState.
    if (ReadInt(KeyOf(PrefId::ChapterPremium, next)) != 1) SetChapterState(next);
  }
}

int32_t PrefInfo1::GetCurrentPremiumChapter() const {
  return ReadInt(KeyOf(PrefId::CurrentPremiumChapter));
}

void PrefInfo1::SaveSound(int32_t volume) {
  WriteInt(KeyOf(PrefId::Sound), volume);
}
int32_t PrefInfo1::GetSound() const {
  return ReadInt(KeyOf(PrefId::Sound));
}
void PrefInfo1::SaveSfx(int32_t volume) {
  WriteInt(KeyOf(PrefId::Sfx), volume);
}
int32_t PrefInfo1::GetSfx() const {
  return ReadInt(KeyOf(PrefId::Sfx));
}

void PrefInfo1::SaveSkin(int32_t id) {
  WriteInt(KeyOf(PrefId::Skin, id), 1);
}
// Only a stored 1 means owned.
bool PrefInfo1::GetSkin(int32_t id) const {
  return ReadInt(KeyOf(PrefId::Skin, id)) == 1;
}

}  // namespace tellomi
