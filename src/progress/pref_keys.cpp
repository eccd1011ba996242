/*
 * Describes the stored preferences in one constant table and builds their key names from it. A row
 * gives the name's base and shape, the value's type, default and limits, and for some the remote
 * parameter that feeds it. The KeyOf overloads hand their arguments to Build, which finds the row
 * through KeyDef and appends the number or mode that the shape asks for. Rows are found by using
 * the PrefId as an index, so the table must follow the enumeration's order. FindByRemoteParam goes
 * the other way, from a remote parameter's name to the id. Stored values themselves are not
 * touched here.
 */
#include "progress/pref_keys.h"

#include <array>

#include "platform/core/log.h"

namespace tellomi {
namespace {

using enum PrefId;
using S = KeyShape;
using T = PrefType;
using D = PrefDefault;
using R = RemoteCopy;

// clang-format off
constexpr std::array<PrefKeyDef, static_cast<size_t>(PrefId::kCount)> kTable{{
  // Level progress. LevelState is shared by all modes: 0 not finished, 1 skipped, 2 won.
  {.id = CurrentLevel, .base = "CurrentLevel", .shape = S::ModeSuffix, .type = T::Int,
   .intMin = 0},
  {.id = StarLevel, .base = "StarLevel", .shape = S::NumberModeSuffix, .type = T::Int,
   .intMin = 0, .intMax = 3},
  {.id = LevelFinished, .base = "LevelFinished", .shape = S::ModeSuffix, .type = T::Int,
   .intMin = 0},
  {.id = LevelState, .base = "LevelState", .shape = S::Number, .type = T::Int, .intMin = 0,
   .intMax = 2},
  {.id = TotalSkip, .base = "TotalSkip", .shape = S::Exact, .type = T::Int, .intMin = 0},
  // Chapters: 0 open, 1 closed until reached, 2 premium.
  {.id = Chapter, .base = "Chapter", .shape = S::Number, .type = T::Int, .intDefault = 1},
  {.id = ChapterPremium, .base = "ChapterPremium", .shape = S::Number, .type = T::Int},
  {.id = CurrentPremiumChapter, .base = "CurrentPremiumChapter", .shape = S::Exact,
   .type = T::Int, .intDefault = 6},
  {.id = AutoUnlockPremiumChapter, .base = "AutoUnlockPremiumChapter", .shape = S::Number,
   .type = T::Moment, .defaultKind = D::None},
  {.id = PremiumCountdownSavedAt, .base = "noti_time_premiumchapter_countdown",
   .shape = S::Exact, .type = T::Moment, .defaultKind = D::Now},
  // Defaults to the chapter's full countdown, which only the reader knows.
  {.id = PremiumCountdownLeft, .base = "noti_time_premiumchapter_countdown_time",
   .shape = S::Exact, .type = T::Float, .defaultKind = D::CallerGiven},
  // Coins and skins.
  {.id = Coin, .base = "Coin", .shape = S::Exact, .type = T::Int, .intMin = 0},
  {.id = HumanSkin, .base = "HumanSkin", .shape = S::Exact, .type = T::Int},
  {.id = Skin, .base = "Skin", .shape = S::Number, .type = T::Int},
  {.id = FreeTrialSkin, .base = "FreeTrialSkin", .shape = S::Exact, .type = T::Int},
  {.id = LastUseSkin, .base = "LastUseSkin", .shape = S::Exact, .type = T::Int},
  {.id = FreeTrialTime, .base = "FreeTrialTime", .shape = S::Exact, .type = T::Moment,
   .defaultKind = D::Now},
  {.id = TrialSkin, .base = "TrialSkin", .shape = S::Number, .type = T::Int},
  {.id = HalloweenEvent, .base = "HalloweenEvent", .shape = S::Exact, .type = T::Int},
  {.id = CheckStarCoin, .base = "CheckStarCoin", .shape = S::Exact, .type = T::Int},
  // Settings. The sound switches are used directly as volumes.
  {.id = Sound, .base = "Sound", .shape = S::Exact, .type = T::Int, .intDefault = 1,
   .intMin = 0, .intMax = 1},
  {.id = Sfx, .base = "Sfx", .shape = S::Exact, .type = T::Int, .intDefault = 1, .intMin = 0,
   .intMax = 1},
  {.id = Vibration, .base = "Vibration", .shape = S::Exact, .type = T::Int, .intDefault = 1,
   .intMin = 0, .intMax = 1},
  {.id = LanguageKey, .base = "Language_Key", .shape = S::Exact, .type = T::Int},
  // Advertisement pacing, rating and update prompts.
  {.id = TimeToShowAds, .base = "TimeToShowAds", .shape = S::Exact, .type = T::Moment,
   .textDefault = "1990-01-01 00:00:00"},
  {.id = Rate, .base = "Rate", .shape = S::Exact, .type = T::Int},
  {.id = RateIn, .base = "Rate_In_", .shape = S::Number, .type = T::Int},
  {.id = RemindUpdateVersion, .base = "RemindUpdate_Version_", .shape = S::Number,
   .type = T::Int},
  // One-time hints.
  {.id = TutBlock, .base = "TutBlock", .shape = S::Exact, .type = T::Int},
  {.id = GlassTut, .base = "GlassTut", .shape = S::Exact, .type = T::Int},
  {.id = TeaCupTut, .base = "TeaCupTut", .shape = S::Exact, .type = T::Int},
  {.id = CupTut, .base = "CupTut", .shape = S::Exact, .type = T::Int},
  {.id = BottleTut, .base = "BottleTut", .shape = S::Exact, .type = T::Int},
  // Remotely configured values: the game runs on these defaults until a fetch succeeds.
  {.id = AdSettingLevel, .base = "AdSetting_level", .shape = S::Exact, .type = T::IntList,
   .textDefault = "6,20,50,100", .remoteParam = "AdSetting_level",
   .remoteCopy = R::TextIfNotEmpty},
  {.id = AdSettingPlay, .base = "AdSetting_play", .shape = S::Exact, .type = T::IntList,
   .textDefault = "5,5,4,4", .remoteParam = "AdSetting_play", .remoteCopy = R::TextIfNotEmpty},
  {.id = AdSettingTimeNormal, .base = "AdSetting_time_normal", .shape = S::Exact,
   .type = T::IntList, .textDefault = "55,50,45,40", .remoteParam = "AdSetting_time_normal",
   .remoteCopy = R::TextIfNotEmpty},
  {.id = AdSettingTimeReward, .base = "AdSetting_time_reward", .shape = S::Exact,
   .type = T::Int, .intDefault = 25, .remoteParam = "AdSetting_time_reward",
   .remoteCopy = R::IntIfNotEmpty},
  {.id = LevelShowRate, .base = "level_show_rate", .shape = S::Exact, .type = T::IntList,
   .textDefault = "10,25", .remoteParam = "level_show_rate", .remoteCopy = R::TextIfNotEmpty},
  {.id = UpdateEveryWeek, .base = "update_everyweek", .shape = S::Exact, .type = T::Int,
   .remoteParam = "update_everyweek", .remoteCopy = R::IntIfNotEmpty},
  {.id = NotiTimePremiumChapter, .base = "noti_time_premiumchapter", .shape = S::Exact,
   .type = T::IntList, .textDefault = "1,2,5,10,15,30,45,60,120,240,480,1200",
   .remoteParam = "noti_time_premiumchapter", .remoteCopy = R::TextIfNotEmpty},
  {.id = ChapterPremiumStart, .base = "chapter_premium_start2", .shape = S::Exact,
   .type = T::Int, .intDefault = 11, .remoteParam = "chapter_premium_new",
   .remoteCopy = R::IntIfNotEmpty},
  {.id = AdsInterAllowSetting, .base = "ads_inter_allow_setting", .shape = S::Exact,
   .type = T::Int, .intDefault = 1, .remoteParam = "ads_inter_allow_setting",
   .remoteCopy = R::IntAlways},
  // Stored from the remote configuration, read by nothing.
  {.id = AdsInterAllowShop, .base = "ads_inter_allow_shop", .shape = S::Exact, .type = T::Int,
   .defaultKind = D::None, .remoteParam = "ads_inter_allow_shop", .remoteCopy = R::IntAlways},
  {.id = AdsInterAllowReplay, .base = "ads_inter_allow_replay", .shape = S::Exact,
   .type = T::Int, .intDefault = 1, .remoteParam = "ads_inter_allow_replay",
   .remoteCopy = R::IntAlways},
  {.id = AdsInterAllowHome, .base = "ads_inter_allow_home", .shape = S::Exact, .type = T::Int,
   .intDefault = 1, .remoteParam = "ads_inter_allow_home", .remoteCopy = R::IntAlways},
  {.id = AdsInterAllowGameOver, .base = "ads_inter_allow_gameover", .shape = S::Exact,
   .type = T::Int, .intDefault = 1, .remoteParam = "ads_inter_allow_gameover",
   .remoteCopy = R::IntAlways},
  {.id = AdsInterAllowWinGame, .base = "ads_inter_allow_wingame", .shape = S::Exact,
   .type = T::Int, .intDefault = 1, .remoteParam = "ads_inter_allow_wingame",
   .remoteCopy = R::IntAlways},
  {.id = AdPromoverseLevelShow, .base = "Ad_Promoverse_Level_Show", .shape = S::Exact,
   .type = T::Int, .intDefault = 30, .remoteParam = "Ad_Promoverse_Level_Show",
   .remoteCopy = R::IntAlways},
  {.id = TimeLevelUnlock, .base = "TimeLevelUnlock", .shape = S::Exact, .type = T::Int,
   .intDefault = 40, .remoteParam = "timelimitchallenge_level_unlock",
   .remoteCopy = R::IntAlways},
  {.id = HardestLevelUnlock, .base = "HardestLevelUnlock", .shape = S::Exact, .type = T::Int,
   .intDefault = 60, .remoteParam = "hardestchallenge_level_unlock",
   .remoteCopy = R::IntAlways},
  {.id = DonateChapter, .base = "DonateChapter", .shape = S::Exact, .type = T::Int,
   .intDefault = 5, .remoteParam = "donate_chapter_new", .remoteCopy = R::IntAlways},
  {.id = FreeTrialLevel, .base = "FreeTrialLevel", .shape = S::Exact, .type = T::IntList,
   .textDefault = "15", .remoteParam = "free_trial_level", .remoteCopy = R::TextAlways},
  {.id = LimitLevelUnlock, .base = "LimitLevelUnlock", .shape = S::Exact, .type = T::Int,
   .intDefault = 75, .remoteParam = "limitchallenge_level_unlock",
   .remoteCopy = R::IntAlways},
  // Analytics: whether the chapter-end connectivity probe found a network.
  {.id = InternetChapter, .base = "InternetChapter", .shape = S::Number, .type = T::Text,
   .textDefault = "_internet"},
  // Written, never read back.
  {.id = LastTime, .base = "Last_Time", .shape = S::Exact, .type = T::Moment,
   .defaultKind = D::None},
  {.id = SelectedLevel, .base = "Selected_", .shape = S::ModeNameInfix, .type = T::Int,
   .tail = "_Level"},
  {.id = TotalPlayTime, .base = "Total_PlayTime", .shape = S::Exact, .type = T::Int},
  {.id = CountGameToShowAds, .base = "CountGameToShowAds", .shape = S::Exact, .type = T::Int},
}};
// clang-format on

constexpr bool TableInIdOrder() {
  // Comparing each row's id with its index catches swapped, repeated and left-out rows. Leaving
  // out StarLevel, for example, would move LevelFinished, whose id is 2, to index 1. Rows missing
  // at the end are filled in by the array with an empty base, which the second test catches.
  for (size_t i = 0; i < kTable.size(); ++i) {
    if (static_cast<size_t>(kTable[i].id) != i || kTable[i].base.empty()) return false;
  }
  return true;
}
// Checked at compile time, which is what lets KeyDef index the table without a search. A new
// PrefId placed before kCount makes the array longer, and the build then fails until its row
// stands at the same position.
static_assert(TableInIdOrder(), "every PrefId needs exactly one entry, in enumeration order");

// This and UsesMode sort the shapes by the arguments they take: Exact takes none, NumberModeSuffix
// takes both. A new shape has to be added to whichever applies, or Build reports its arguments as
// wrong and leaves them out of the name.
bool UsesNumber(KeyShape shape) {
  return shape == KeyShape::Number || shape == KeyShape::NumberModeSuffix;
}
// ModeNameInfix counts here too, although Build puts its mode in the middle of the name and not at
// the end.
bool UsesMode(KeyShape shape) {
  return shape == KeyShape::ModeSuffix || shape == KeyShape::NumberModeSuffix ||
         shape == KeyShape::ModeNameInfix;
}

// Starts from the row's base and adds the parts in a fixed order. StarLevel with level 12 gives
// "StarLevel12" followed by the mode's suffix. Stored values are found by these names, so changing
// a base, the order of the parts or a suffix would cut players off from what they have already
// saved.
PrefKey Build(PrefId id, std::optional<int32_t> number, std::optional<GameMode> mode) {
  const PrefKeyDef& entry = KeyDef(id);
  // An argument must be present exactly when the shape uses it, so both a missing and a surplus
  // one are reported. The error is only logged; a key is still built below.
  if (UsesNumber(entry.shape) != number.has_value() || UsesMode(entry.shape) != mode.has_value()) {
    LogError("pref key \"{}\" built with the wrong arguments", entry.base);
  }
  std::string name(entry.base);
  // Here the mode's name goes between base and tail, "Selected_" and "_Level", so this shape
  // returns before the suffix steps.
  if (entry.shape == KeyShape::ModeNameInfix) {
    name += ModeName(mode.value_or(GameMode::Normal));
    name += entry.tail;
    return {id, std::move(name)};
  }
  // After a mismatch, a missing number counts as 0 and a surplus one is dropped: Chapter without a
  // number gives "Chapter0", and Coin with the number 5 gives plain "Coin".
  if (UsesNumber(entry.shape)) name += std::to_string(number.value_or(0));
  // A missing mode falls back to Normal, so a wrong call would share the key of the Normal mode.
  if (UsesMode(entry.shape)) name += ModeSuffix(mode.value_or(GameMode::Normal));
  // The key carries the id the caller passed, even when KeyDef did not know it and the name became
  // "UnknownPref".
  return {id, std::move(name)};
}

}  // namespace

// A view of the constant table, valid for the whole run. The position of a row equals its PrefId.
std::span<const PrefKeyDef> PrefTable() {
  return kTable;
}

const PrefKeyDef& KeyDef(PrefId id) {
  // As an unsigned index a negative id becomes very large, so the single comparison below rejects
  // both ends. kCount equals the table's size and is rejected as well.
  const auto i = static_cast<size_t>(id);
  if (i >= kTable.size()) {
    LogError("unknown pref id {}", static_cast<int>(id));
    // Keeps a bad id away from every real key.
    static constexpr PrefKeyDef kUnknown{.id = PrefId::kCount,
                                         .base = "UnknownPref",
                                         .shape = KeyShape::Exact,
                                         .type = PrefType::Int,
                                         .defaultKind = PrefDefault::None};
    // The static row outlives the call, so returning a reference to it is valid. Its shape is
    // Exact, so unknown ids all share one name, and passing a number or mode along with such an id
    // logs a second error in Build.
    return kUnknown;
  }
  return kTable[i];
}

// For Exact rows such as Coin, where the base is the whole name. The compiler picks an overload by
// its arguments alone and does not know the row's shape; a wrong choice shows up only as Build's
// logged error.
PrefKey KeyOf(PrefId id) {
  return Build(id, std::nullopt, std::nullopt);
}
// For Number rows: Chapter with 3 gives "Chapter3", and RemindUpdateVersion with 12 gives
// "RemindUpdate_Version_12".
PrefKey KeyOf(PrefId id, int32_t number) {
  return Build(id, number, std::nullopt);
}
// Serves two shapes, the mode suffix of CurrentLevel and LevelFinished and the mode name inside
// SelectedLevel.
PrefKey KeyOf(PrefId id, GameMode mode) {
  return Build(id, std::nullopt, mode);
}
// For NumberModeSuffix, which StarLevel alone uses: stars are kept per level and per mode.
PrefKey KeyOf(PrefId id, int32_t number, GameMode mode) {
  return Build(id, number, mode);
}

// The remote name can differ from the stored key: "chapter_premium_new" finds ChapterPremiumStart,
// which is stored as "chapter_premium_start2". The comparison is exact, including case.
std::optional<PrefId> FindByRemoteParam(std::string_view param) {
  for (const auto& entry : kTable) {
    // Rows that are not remotely configured have an empty remoteParam. Skipping them makes an
    // empty `param` return nothing instead of the first such row.
    if (!entry.remoteParam.empty() && entry.remoteParam == param) return entry.id;
  }
  return std::nullopt;
}

}  // namespace tellomi
