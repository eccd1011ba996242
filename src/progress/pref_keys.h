#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "level/level_data.h"

namespace tellomi {

// Every key the game keeps in the settings store, declared once with its default. Readers that
// go through ReadInt/ReadText/... (pref_values.h) get the default from here, so it is never
// written twice.
enum class PrefId : int {
  // Level progress.
  CurrentLevel,
  StarLevel,
  LevelFinished,
  LevelState,
  TotalSkip,
  // Chapters.
  Chapter,
  ChapterPremium,
  CurrentPremiumChapter,
  AutoUnlockPremiumChapter,
  PremiumCountdownSavedAt,
  PremiumCountdownLeft,
  // Coins and skins.
  Coin,
  HumanSkin,
  Skin,
  FreeTrialSkin,
  LastUseSkin,
  FreeTrialTime,
  TrialSkin,
  HalloweenEvent,
  CheckStarCoin,
  // Settings.
  Sound,
  Sfx,
  Vibration,
  LanguageKey,
  // Advertisement pacing, rating and update prompts.
  TimeToShowAds,
  Rate,
  RateIn,
  RemindUpdateVersion,
  // One-time hints.
  TutBlock,
  GlassTut,
  TeaCupTut,
  CupTut,
  BottleTut,
  // Remotely configured values.
  AdSettingLevel,
  AdSettingPlay,
  AdSettingTimeNormal,
  AdSettingTimeReward,
  LevelShowRate,
  UpdateEveryWeek,
  NotiTimePremiumChapter,
  ChapterPremiumStart,
  AdsInterAllowSetting,
  AdsInterAllowShop,
  AdsInterAllowReplay,
  AdsInterAllowHome,
  AdsInterAllowGameOver,
  AdsInterAllowWinGame,
  AdPromoverseLevelShow,
  TimeLevelUnlock,
  HardestLevelUnlock,
  DonateChapter,
  FreeTrialLevel,
  LimitLevelUnlock,
  // Analytics bookkeeping.
  InternetChapter,
  // Written, never read back.
  LastTime,
  SelectedLevel,
  TotalPlayTime,
  CountGameToShowAds,

  kCount
};

// How the key text is built from the base name.
enum class KeyShape {
  Exact,             // "Coin"
  Number,            // "Chapter" + 7
  ModeSuffix,        // "CurrentLevel" + "Time" (nothing for Normal)
  NumberModeSuffix,  // "StarLevel" + 25 + "Time"
  ModeNameInfix,     // "Selected_" + "Normal" + "_Level"
};

// Moments are text (see pref_values.h); lists are comma text of decimal integers.
enum class PrefType { Int, Float, Text, IntList, Moment };

enum class PrefDefault {
  Value,        // the int, float or text given in the entry
  Now,          // a moment key that reads as the current moment
  CallerGiven,  // each reader names its own (a computed value)
  None,         // only asked about with an exists-check, or never read
};

// How the remote-configuration fetch copies a parameter into the key.
enum class RemoteCopy {
  None,
  TextIfNotEmpty,
  IntIfNotEmpty,
  IntAlways,  // a text that is not an integer ends the copying
  TextAlways,
};

struct PrefKeyDef {
  PrefId id;
  std::string_view base;
  KeyShape shape;
  PrefType type;
  PrefDefault defaultKind = PrefDefault::Value;
  int32_t intDefault = 0;
  // What an int key can mean; a stored value outside reads as the nearest end.
  int32_t intMin = INT32_MIN;
  int32_t intMax = INT32_MAX;
  float floatDefault = 0;
  // Text, list and fixed-moment defaults, in stored form.
  std::string_view textDefault = {};
  std::string_view remoteParam = {};
  RemoteCopy remoteCopy = RemoteCopy::None;
  // Second half of a ModeNameInfix key.
  std::string_view tail = {};
};

std::span<const PrefKeyDef> PrefTable();
const PrefKeyDef& KeyDef(PrefId id);

// A built key: its text and the table entry it came from.
struct PrefKey {
  PrefId id;
  std::string name;
};

// Builders; a call whose arguments do not fit the key's shape logs an error and uses what fits.
PrefKey KeyOf(PrefId id);
PrefKey KeyOf(PrefId id, int32_t number);
PrefKey KeyOf(PrefId id, GameMode mode);
PrefKey KeyOf(PrefId id, int32_t number, GameMode mode);

// The table entry whose remote parameter is `param`, if any.
std::optional<PrefId> FindByRemoteParam(std::string_view param);

}  // namespace tellomi
