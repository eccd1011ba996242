/*
 * Turns a fetched JSON document into a map of texts and copies that map into the preference store.
 * Parsing accepts or rejects the document as a whole, while the copy goes step by step in a fixed
 * order and can end part way, keeping what it has written. Hooks run between the steps so that
 * other code can react to the values just stored. The report tells how many writes were made and
 * which parameter ended the copy.
 */
#include "services/remote_config.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/core/log.h"
#include "progress/pref_keys.h"
#include "progress/pref_values.h"

namespace tellomi {

std::optional<RemoteParams> ParseRemoteDocument(std::string_view body, size_t maxBytes,
                                               std::string* error) {
  auto fail = [&](std::string why) -> std::optional<RemoteParams> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // Checked before parsing, so an oversized body costs no parsing work. A body of exactly maxBytes
  // passes.
  if (body.size() > maxBytes) return fail(fmt::format("document over {} bytes", maxBytes));
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded()) return fail("not JSON");
  if (!doc.is_object()) return fail("not an object of parameters");
  RemoteParams params;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    // One value of another type, such as a bare 5 instead of "5", rejects the whole document.
    if (!it.value().is_string()) return fail("parameter \"" + it.key() + "\" is not a text");
    params.emplace(it.key(), it.value().get<std::string>());
  }
  return params;
}

std::optional<int32_t> ParseDecimal(std::string_view text) {
  // std::from_chars takes a minus sign but no plus, so a leading plus is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  // The end test refuses trailing characters: "12a" parses as 12 but stops before the a.
  // "2147483648" fails through ec as out of range, and a lone "+" is empty by now.
  if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
  return v;
}

namespace {

struct Copier {
  // Held by reference, so the map must outlive the Copier.
  const RemoteParams& params;
  RemoteCopyReport report;

  std::string Get(std::string_view name) const {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
  }
  // The result of the lookup is dereferenced unchecked, so param must be a name that
  // FindByRemoteParam knows.
  PrefKey Key(std::string_view param) const { return KeyOf(*FindByRemoteParam(param)); }

  void Text(std::string_view param, bool ifNotEmpty) {
    const std::string v = Get(param);
    // Without ifNotEmpty an empty or absent parameter overwrites the stored text with an empty
    // one.
    if (ifNotEmpty && v.empty()) return;
    LogInfo("remote {} = \"{}\"", param, v);
    WriteText(Key(param), v);
    ++report.stored;
  }
  // False ends the copy.
  bool Int(std::string_view param, bool ifNotEmpty) {
    const std::string v = Get(param);
    // Without ifNotEmpty an empty text goes on to ParseDecimal, which refuses it, so an absent
    // parameter ends the copy.
    if (ifNotEmpty && v.empty()) return true;
    const std::optional<int32_t> n = ParseDecimal(v);
    if (!n) return Stop(param, v);
    LogInfo("remote {} = {}", param, *n);
    WriteInt(Key(param), *n);
    ++report.stored;
    return true;
  }
  bool Stop(std::string_view param, const std::string& v) {
    LogError("remote {}: \"{}\" is not a whole number; the rest keeps its stored values", param, v);
    report.stoppedAt = std::string(param);
    return false;
  }
};

}  // namespace

RemoteCopyReport CopyRemoteConfig(const RemoteParams& params, const RemoteCopyHooks& hooks) {
  Copier c{params, {}};
  // Pacing.
  if (!c.Int("AdSetting_time_reward", true)) return c.report;
  c.Text("AdSetting_time_normal", true);
  c.Text("AdSetting_play", true);
  c.Text("AdSetting_level", true);
  // Runs once the pacing texts are stored, even if the document named none of them.
  if (hooks.loadRule) hooks.loadRule();
  // Rating and update prompts.
  c.Text("level_show_rate", true);
  if (!c.Int("update_everyweek", true)) return c.report;
  if (const std::string v = c.Get("version"); !v.empty()) {
    LogInfo("remote version = \"{}\"", v);
    // The version is handed to the hook and not written here, so it does not count in stored.
    // Without a hook any text passes.
    if (hooks.updateVersion && !hooks.updateVersion(v)) {
      c.report.stoppedAt = "version";
      return c.report;
    }
  }
  c.Text("noti_time_premiumchapter", true);
  if (const std::string v = c.Get("chapter_premium_new"); !v.empty()) {
    const std::optional<int32_t> n = ParseDecimal(v);
    if (!n) {
      c.Stop("chapter_premium_new", v);
      return c.report;
    }
    LogInfo("remote chapter_premium_new = {}", *n);
    // Stored under a PrefId named directly, and before premiumSetUp, so that the hook finds the
    // new value in place.
    WriteInt(KeyOf(PrefId::ChapterPremiumStart), *n);
    ++c.report.stored;
    if (hooks.premiumSetUp) hooks.premiumSetUp();
  }
  // The interstitial switches go in together or not at all.
  constexpr std::array<std::string_view, 6> kSwitches = {
      "ads_inter_allow_setting", "ads_inter_allow_shop",     "ads_inter_allow_replay",
      "ads_inter_allow_home",    "ads_inter_allow_gameover", "ads_inter_allow_wingame"};
  std::array<int32_t, 6> switches{};
  // The first pass only parses. If the fifth switch is empty or reads "x", the copy ends here with
  // none of the six written.
  for (size_t i = 0; i < kSwitches.size(); ++i) {
    const std::string v = c.Get(kSwitches[i]);
    const std::optional<int32_t> n = ParseDecimal(v);
    if (!n) {
      c.Stop(kSwitches[i], v);
      return c.report;
    }
    switches[i] = *n;
  }
  for (size_t i = 0; i < kSwitches.size(); ++i) {
    LogInfo("remote {} = {}", kSwitches[i], switches[i]);
    WriteInt(c.Key(kSwitches[i]), switches[i]);
    ++c.report.stored;
  }
  for (std::string_view p : {"Ad_Promoverse_Level_Show", "timelimitchallenge_level_unlock",
                             "hardestchallenge_level_unlock", "donate_chapter_new"})
    if (!c.Int(p, false)) return c.report;
  c.Text("free_trial_level", false);
  if (!c.Int("limitchallenge_level_unlock", false)) return c.report;
  // Reached only when no step returned early, so complete and a filled stoppedAt exclude each
  // other.
  c.report.complete = true;
  return c.report;
}

}  // namespace tellomi
