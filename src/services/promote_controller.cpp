/*
 * Picks the first listed game that is not installed and shows its prepared ad at the various
 * places of the program. Awake loads the list, makes the choice and installs the handler through
 * which the screens ask for ads; regaining focus makes the choice again. The ads themselves are
 * built from the HouseAdSlot components on first use. One index ties it together: it selects the
 * game in listGames and the matching ad in the list of each position. Banner and interstitial may
 * instead draw an ad from the offline lists.
 */
#include "services/promote_controller.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "level/game_services.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/net/device_links.h"
#include "platform/net/service_settings.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "progress/pref_values.h"
#include "screens/screen_services.h"
#include "services/master_control.h"
#include "services/more_games.h"
#include "platform/core/random.h"
#include "platform/scene/scene.h"
#include "services/house_ads.h"
#include "services/master_ads_controller.h"
#include "services/promote_ad_manager.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(PromoteController);

namespace {

// The order must match PromoteType: an offset in this table serves as the index into ads_ and
// current_, so "inter" at offset 6 is PromoteType::Inter.
constexpr const char* kPos[] = {"home",   "end",   "pause",  "setting", "quit",
                                "banner", "inter", "reward", "win"};

std::string NameOf(const GameObject* o) { return o ? o->Name() : std::string(); }

// Which house ad of several shows is drawn apart from the game's source, so that a banner
// showing mid-level leaves the level's own draws as they were.
// Seeded afresh with each scene, so a headless run repeats.
constexpr uint64_t kPromoSeed = 0x9A0E5u;
Random& PromoRandom() {
  static Random source(kPromoSeed);
  return source;
}

}  // namespace

// These names go into the "show" events and kPos into the clicks of OpenUrl, so the same place
// appears as "ad_pv_Home_..._show" and "ad_pv_home_..._click". The order must follow the enum.
const char* PromoteController::TypeName(PromoteType type) {
  static constexpr const char* kNames[] = {"Home", "End",    "Pause",  "Setting", "Quit",
                                           "Banner", "Inter", "Reward", "Win"};
  return kNames[static_cast<int>(type)];
}

void PromoteController::Fields(FieldVisitor& v) {
  v("gamesFile", gamesFile);
  v("currentPackage", currentPackage);
  v("currentName", currentName);
  v("index", index);
  v("currentPos", currentPos);
  v("levelShow", levelShow);
  v("adsOfflineInter", adsOfflineInter);
  v("adsOfflineBanner", adsOfflineBanner);
}

void PromoteController::Awake() {
  // A second controller that fails to claim the instance stops here and leaves the seed and the
  // handler alone.
  if (!ClaimInstance()) return;
  PromoRandom().Seed(kPromoSeed);
  LoadDataGame();
  GetCurrentPackage();
  // The handler captures nothing and looks the instance up on each call, so it holds no pointer to
  // a destroyed controller.
  screen_services::SetPromotionHandler([](std::string_view place, int level) {
    PromoteController* pc = Instance();
    if (!pc) return;
    if (place == "home") pc->Show(PromoteType::Home, level);
    if (place == "end") pc->Show(PromoteType::End, level);
    if (place == "pause") pc->Show(PromoteType::Pause, level);
    if (place == "win") pc->Show(PromoteType::Win, level);
    // Setting and quit go to the overload without a level, so levelShow does not hold them back.
    if (place == "setting") pc->Show(PromoteType::Setting);
    if (place == "quit") pc->Show(PromoteType::Quit);
  });
}

void PromoteController::OnDestroy() {
  // The test must precede ReleaseInstance. A duplicate being destroyed is not the instance and so
  // leaves the working handler in place.
  if (Instance() == this) screen_services::SetPromotionHandler(nullptr);
  ReleaseInstance();
}

void PromoteController::OnApplicationFocus(bool focused) {
  // Games may have been installed or removed while the player was away.
  if (focused) GetCurrentPackage();
}

void PromoteController::LoadDataGame() {
  // The more-games screen's list: the same file.
  listGames = LoadPromotedGames(gamesFile);
  // The prepared ads belong to the old list, so the next use rebuilds them. The index still refers
  // to the old list until GetCurrentPackage runs, as Awake does right after.
  built_ = false;
}

void PromoteController::GetCurrentPackage() {
  // A game installed since it was chosen is advertised no more.
  if (!currentPackage.empty() && IsAppInstalled(currentPackage)) Reset();
  levelShow = ReadInt(KeyOf(PrefId::AdPromoverseLevelShow));
  currentPackage.clear();
  currentName.clear();
  index = -1;
  // The loop goes on after the choice to refresh isInstalled for the whole list. With the first of
  // three games installed, index becomes 1 and the test on index keeps the third from replacing
  // it. If all are installed or the list is empty, index stays -1 and the package stays empty.
  for (size_t i = 0; i < listGames.size(); ++i) {
    listGames[i].isInstalled = IsAppInstalled(listGames[i].packageName);
    if (index < 0 && !listGames[i].isInstalled) {
      index = static_cast<int>(i);
      currentPackage = listGames[i].packageName;
      // The short id, not the display name, since this text goes into event names.
      currentName = listGames[i].id;
    }
  }
  MasterControl* mc = MasterControl::Instance();
  if (auto* house = mc ? mc->Object().GetComponentInChildren<PromoteAdManager>() : nullptr)
    house->hasPromotedGame = index >= 0;
}

void PromoteController::BuildAds() {
  if (built_) return;
  built_ = true;
  for (auto& list : ads_) list.clear();
  for (HouseAdSlot* slot : GetScene().Root()->GetComponentsInChildren<HouseAdSlot>(true)) {
    const auto* pos = std::find(std::begin(kPos), std::end(kPos), slot->position);
    if (pos == std::end(kPos)) {
      LogWarn("cross-promotion: a house-ad slot at the unknown position '{}'", slot->position);
      continue;
    }
    slot->Build(listGames);
    // The offset in kPos is the enum value. A later slot at the same position replaces the list of
    // an earlier one.
    ads_[pos - std::begin(kPos)] = slot->objs;
  }
}

// The reference points into ads_, whose lists are refilled by the first build after LoadDataGame,
// so it should not be kept across a reload.
const std::vector<GameObject*>& PromoteController::Ads(PromoteType type) {
  BuildAds();
  return ads_[static_cast<int>(type)];
}

void PromoteController::ShowAt(PromoteType type, GameObject* ad) {
  // A reference to the stored pointer, so the assignment below updates current_ itself. A null ad
  // switches the old one off and leaves the position empty.
  GameObject*& current = current_[static_cast<int>(type)];
  if (current && current != ad) current->SetActive(false);
  current = ad;
  if (ad) ad->SetActive(true);
}

void PromoteController::Hide(PromoteType type) {
  GameObject*& current = current_[static_cast<int>(type)];
  if (current) current->SetActive(false);
  current = nullptr;
}

void PromoteController::Reset() {
  for (int t = 0; t < static_cast<int>(current_.size()); ++t) Hide(static_cast<PromoteType>(t));
}

bool PromoteController::Show(PromoteType type, int level) {
  // With levelShow at 30, level 29 hides the four level-dependent ads and level 30 lets them show.
  if (level < levelShow || currentPackage.empty()) {
    for (PromoteType t : {PromoteType::End, PromoteType::Home, PromoteType::Pause, PromoteType::Win})
      Hide(t);
    return false;
  }
  game_services::LogEvent(std::string("ad_pv_") + TypeName(type) + "_" + currentName + "_show");
  if (type != PromoteType::Home && type != PromoteType::End && type != PromoteType::Pause &&
      type != PromoteType::Win)
    return false;
  const auto& ads = Ads(type);
  // A non-empty currentPackage means index was set too, so it is not negative here. The upper
  // bound still needs the test, because a position without a slot has an empty list.
  ShowAt(type, index < static_cast<int>(ads.size()) ? ads[index] : nullptr);
  currentPos = kPos[static_cast<int>(type)];
  return true;
}

bool PromoteController::Show(PromoteType type) {
  if (currentPackage.empty()) {
    Hide(PromoteType::Setting);
    Hide(PromoteType::Quit);
    return false;
  }
  game_services::LogEvent(std::string("ad_pv_") + TypeName(type) + "_" + currentName + "_show");
  if (type != PromoteType::Setting && type != PromoteType::Quit) return false;
  const auto& ads = Ads(type);
  ShowAt(type, index < static_cast<int>(ads.size()) ? ads[index] : nullptr);
  currentPos = kPos[static_cast<int>(type)];
  return true;
}

bool PromoteController::ShowBannerAds() {
  BuildAds();
  // Without a promoted game no banner shows, even if offline banners exist; the interstitial
  // differs in this.
  if (currentPackage.empty()) return false;
  GameObject* ad = nullptr;
  const int r = PromoRandom().Range(0, 100);
  // A draw of 50 still takes the game's banner, 51 an offline one. With no offline banners the
  // game's own is used whatever the draw.
  if (r > 50 && !adsOfflineBanner.empty()) {
    ad = adsOfflineBanner[PromoRandom().Range(0, static_cast<int>(adsOfflineBanner.size()))];
  } else {
    const auto& ads = Ads(PromoteType::Banner);
    if (index < static_cast<int>(ads.size())) ad = ads[index];
  }
  if (!ad) return false;
  ShowAt(PromoteType::Banner, ad);
  return true;
}

void PromoteController::HideBannerAds() { Hide(PromoteType::Banner); }

void PromoteController::ShowInterAds() {
  BuildAds();
  GameObject* ad = nullptr;
  bool ofGame = false;
  // Without a promoted game nothing is drawn here, and the 100 leads to the offline ads.
  const int r = currentPackage.empty() ? 100 : PromoRandom().Range(0, 100);
  if ((currentPackage.empty() || r > 50) && !adsOfflineInter.empty()) {
    ad = adsOfflineInter[PromoRandom().Range(0, static_cast<int>(adsOfflineInter.size()))];
  } else if (!currentPackage.empty()) {
    const auto& ads = Ads(PromoteType::Inter);
    if (index < static_cast<int>(ads.size())) ad = ads[index];
    ofGame = true;
  }
  // Thrown before ShowAt, so the current interstitial stays as it was.
  // PromoteAdManager::ShowInterstitial catches this and returns false.
  if (!ad) throw std::runtime_error("no house interstitial to show");
  ShowAt(PromoteType::Inter, ad);
  // Offline ads advertise no listed game, so they log no event here.
  if (ofGame) game_services::LogEvent("ad_pv_inter_" + currentName + "_show");
}

void PromoteController::CloseInterAds() {
  Hide(PromoteType::Inter);
  MasterControl* mc = MasterControl::Instance();
  if (auto* ads = mc ? mc->Object().GetComponentInChildren<MasterAdsController>() : nullptr)
    ads->LoadInterstitial();
}

// A current ad is not proof of showing: HouseAdPanel can switch its object off without clearing
// current_, and a parent may be inactive.
bool PromoteController::IsInterShowing() const {
  const GameObject* ad = Current(PromoteType::Inter);
  return ad && ad->ActiveInHierarchy();
}

void PromoteController::BannerClick() {
  if (currentPackage.empty()) return;
  game_services::LogEvent("ad_pv_banner_" + currentName + "_click");
  const std::string prefix = ServiceConfig().Text("storePage.prefix");
  if (!prefix.empty()) OpenAddress(prefix + currentPackage);
}

void PromoteController::InterClick() {
  if (currentPackage.empty()) return;
  game_services::LogEvent("ad_pv_inter_" + currentName + "_click");
  const std::string prefix = ServiceConfig().Text("storePage.prefix");
  if (!prefix.empty()) OpenAddress(prefix + currentPackage);
}

void PromoteController::OpenUrl() {
  if (currentPackage.empty()) return;
  // currentPos is the place last set by Show; banner and interstitial do not change it and log
  // their clicks under their own names.
  game_services::LogEvent("ad_pv_" + currentPos + "_" + currentName + "_click");
  const std::string prefix = ServiceConfig().Text("storePage.prefix");
  if (!prefix.empty()) OpenAddress(prefix + currentPackage);
}

nlohmann::json PromoteController::DumpState() const {
  nlohmann::json shown = nlohmann::json::object();
  for (int t = 0; t < static_cast<int>(current_.size()); ++t) {
    const GameObject* ad = current_[t];
    // ActiveSelf ignores the parents, so an ad on a hidden screen is still listed, unlike in
    // IsInterShowing.
    if (ad && ad->ActiveSelf()) shown[kPos[t]] = NameOf(ad);
  }
  return {{"promoted", currentName}, {"index", index}, {"levelShow", levelShow},
          {"shown", shown}};
}

}  // namespace tellomi
