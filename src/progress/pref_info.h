#pragma once

#include <cstdint>
#include <functional>

#include "level/level_data.h"
#include "platform/scene/single_instance.h"
#include "progress/pref_values.h"

namespace tellomi {

// Static accessors for a few single keys. No state of its own.
class PrefInfo {
 public:
  static int32_t GetHumanSkinID();
  static void SetHumanSkinID(int32_t id);
  static int32_t GetCoin();
  // Stores the new balance; callers add or subtract first.
  static void SetCoin(int32_t coin);
  // The Language value (EN 0, CN 1, JP 2, KOR 3, DU 4).
  static int32_t GetLanguage();
  static void SetLanguage(int32_t language);
  static bool GetRemindUpdate(int32_t code);
  static void SetRemindUpdate(int32_t code);
  static Moment SetLastTimePlay(Moment time);
  static void SetSelectedLevel(int32_t level, GameMode mode);
  static int32_t GetTotalPlayTime();
  static void SetTotalPlayTime(int32_t total);
};

// Level progress, chapters, sound and skins. A single instance, registered by Awake().
// Its reads and writes need no state of their own, so a detached object may also read.
class PrefInfo1 final : public SingleInstance<PrefInfo1> {
 public:
  // Chapter states.
  static constexpr int32_t kChapterOpen = 0;
  static constexpr int32_t kChapterClosed = 1;
  static constexpr int32_t kChapterPremium = 2;
  // Level states.
  static constexpr int32_t kLevelNotFinished = 0;
  static constexpr int32_t kLevelSkipped = 1;
  static constexpr int32_t kLevelWon = 2;
  // The first premium chapter is never later than this.
  static constexpr int32_t kLatestPremiumStart = 20;

  PrefInfo1() = default;
  PrefInfo1(const PrefInfo1&) = delete;
  PrefInfo1& operator=(const PrefInfo1&) = delete;

  // What the object does when it is created: become Instance and own the default skin.
  // False when another PrefInfo1 already holds Instance (nothing is written then).
  bool Awake();
  void OnDestroy() { ReleaseInstance(); }

  // The app controller's chapter count (a scene setting). Until set: every chapter the level
  // count allows.
  void SetChapterTotalSource(std::function<int32_t()> source);
  int32_t ChapterTotal() const;
  // Told the chapter whenever SetChapterState opens one, so its menu card can show it.
  void SetChapterOpenedListener(std::function<void(int32_t chapter)> listener);

  void SetStarOfLevel(int32_t level, int32_t star, GameMode mode);
  int32_t GetStar(int32_t level, GameMode mode) const;

  int32_t GetCurrentLevel(GameMode mode) const;
  // Never lowers the stored level.
  void SetCurrentLevel(int32_t level, GameMode mode);

  void IncreaseLevelFinished(GameMode mode);
  int32_t GetLevelFinished(GameMode mode) const;

  // A won level stays won; winning a skipped level takes one off the skip count.
  void SaveStateLevel(int32_t level, int32_t state);
  void SetTotalSkipLevel(int32_t delta);

  int32_t GetChapterState(int32_t chapter) const;
  // Opens the chapter; chapters past ChapterTotal() are left alone.
  void SetChapterState(int32_t chapter);
  // Lays out the premium chapters from the first premium chapter `x`.
  void InitChapterState(int32_t x);
  int32_t GetCurrentPremiumChapter() const;

  void SaveSound(int32_t volume);
  int32_t GetSound() const;
  void SaveSfx(int32_t volume);
  int32_t GetSfx() const;

  void SaveSkin(int32_t id);
  bool GetSkin(int32_t id) const;

 private:
  std::function<int32_t()> chapterTotalSource_;
  std::function<void(int32_t)> chapterOpened_;
};

}  // namespace tellomi
