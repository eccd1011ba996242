/*
 * Fills scene slots with promoted games and apps and handles the taps on them. A HouseAdSlot
 * clones one hidden card for each game, and a HouseAdCard passes its tap to PromoteController
 * according to its position. NativeAdsManager works separately: an app number picks both a
 * template and a bundle name, and the filled NativeAdBanner opens that bundle's store page. Its
 * SetUp runs once until Clear resets it, which is why the script step calls both.
 */
#include "services/house_ads.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/content/scene_io.h"
#include "platform/core/log.h"
#include "platform/driver/script_driver.h"
#include "platform/net/device_links.h"
#include "platform/net/service_settings.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "services/promote_controller.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(HouseAdCard);
TELLOMI_REGISTER_COMPONENT(HouseAdSlot);
TELLOMI_REGISTER_COMPONENT(NativeAdBanner);
TELLOMI_REGISTER_COMPONENT(NativeAdsManager);

void HouseAdCard::Fields(FieldVisitor& v) {
  v("picture", picture);
  v("nameText", nameText);
  v("star", star);
  v("position", position);
  v("gameId", gameId);
}

bool HouseAdCard::Call(std::string_view method, const MessageArg& arg) {
  // A probe only asks whether the method exists, so it returns true before OnClick can run.
  if (method == "OnClick") return arg.probe || (OnClick(), true);
  return Component::Call(method, arg);
}

// Null parts of the card are skipped. For the star bar, a rating of 4.6 fills 0.6, 4.0 or less
// fills nothing and 5.0 fills it all.
void HouseAdCard::SetUp(const PromotedItem& game, const std::string& kind) {
  gameId = game.id;
  if (picture) {
    // Any kind other than banner or poster uses the icon, which also replaces missing art.
    const std::string& art = kind == "banner" ? game.banner : kind == "poster" ? game.poster : game.icon;
    picture->sprite = art.empty() ? game.icon : art;
  }
  if (nameText) {
    std::string upper = game.name;
    // The cast matters because toupper is undefined for negative char values. The change is made
    // byte by byte.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    nameText->text = upper;
  }
  // As on the more-games screen: the bar shows the rating above four.
  if (star) star->fillAmount = std::clamp(game.starRate - 4.0f, 0.0f, 1.0f);
}

void HouseAdCard::OnClick() {
  PromoteController* pc = PromoteController::Instance();
  if (!pc) return;
  if (position == "banner")
    pc->BannerClick();
  else if (position == "inter")
    pc->InterClick();
  else
    pc->OpenUrl();
}

void HouseAdSlot::Fields(FieldVisitor& v) {
  v("position", position);
  v("picture", picture);
  v("card", card);
}

// Copies of an earlier build are destroyed first, so building again replaces them. The new ones
// stay inactive until something shows them, and a failed clone is left out, so indexes in objs can
// differ from those in games.
void HouseAdSlot::Build(const std::vector<PromotedItem>& games) {
  for (GameObject* o : objs) GetScene().Destroy(o);
  objs.clear();
  if (!card) return;
  for (const PromotedItem& game : games) {
    GameObject* copy = CloneObject(card, &Object(), "Ad_" + game.id);
    if (!copy) continue;
    copy->SetActive(false);
    if (auto* c = copy->GetComponent<HouseAdCard>()) {
      c->position = position;
      // Here picture is the slot's text naming the kind of art, not an image.
      c->SetUp(game, picture);
    }
    objs.push_back(copy);
  }
}

void NativeAdBanner::Fields(FieldVisitor& v) {
  v("obj", obj);
  v("id", id);
  v("link", link);
}

bool NativeAdBanner::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Select") return arg.probe || (Select(), true);
  return Component::Call(method, arg);
}

void NativeAdBanner::Select() {
  // An empty link marks a slot that was not filled or has been cleared.
  if (link.empty()) return;
  const std::string prefix = ServiceConfig().Text("storePage.prefix");
  if (!prefix.empty()) OpenAddress(prefix + link);
}

void NativeAdsManager::Fields(FieldVisitor& v) {
  v("banners", banners);
  v("templates", templates);
  v("adLinks_Android", adLinks_Android);
  v("adLinks_Ios", adLinks_Ios);
  v("adIds", adIds);
  v("isInit", isInit);
}

void NativeAdsManager::Awake() { ClaimInstance(); }

void NativeAdsManager::OnDestroy() { ReleaseInstance(); }

// Banners and ids are paired by index, and banners beyond the list count as -1. With three banners
// and ids {2, -1}, the first gets app 2 and the other two are hidden.
void NativeAdsManager::SetUp(const std::vector<int>& ids) {
  if (isInit) return;
  isInit = true;
  adIds = ids;
  for (size_t i = 0; i < banners.size(); ++i) {
    NativeAdBanner* slot = banners[i];
    if (!slot) continue;
    // Caught for each slot, so a bad number hides that slot and the rest are still filled.
    try {
      const int id = i < ids.size() ? ids[i] : -1;
      if (id == -1) {
        slot->Object().SetActive(false);
        continue;
      }
      // The sign is tested before the cast, since a negative number would become a huge index. The
      // number must be valid in both lists.
      if (id < 0 || static_cast<size_t>(id) >= adLinks_Android.size() ||
          static_cast<size_t>(id) >= templates.size() || !templates[id])
        throw std::out_of_range("no advertised app " + std::to_string(id));
      const std::string& bundle = adLinks_Android[id];
      // An app without a bundle, or one already on the device, is not advertised.
      if (bundle == "none" || IsAppInstalled(bundle)) {
        slot->Object().SetActive(false);
        continue;
      }
      GameObject* copy = CloneObject(templates[id], &slot->Object(), "Native_" + std::to_string(id));
      if (!copy) throw std::runtime_error("the template would not clone");
      copy->SetActive(true);
      slot->obj = copy;
      slot->id = id;
      slot->link = bundle;
      slot->Object().SetActive(true);
    } catch (const std::exception& e) {
      LogWarn("native ads: slot {}: {}", i, e.what());
      slot->Object().SetActive(false);
    }
  }
}

// Copies and isInit stay as they are, so SetUp still does nothing after this; Clear is what allows
// a new plan.
void NativeAdsManager::HideAll() {
  for (NativeAdBanner* slot : banners)
    if (slot) slot->Object().SetActive(false);
}

void NativeAdsManager::Clear() {
  HideAll();
  for (NativeAdBanner* slot : banners) {
    if (!slot) continue;
    if (slot->obj) GetScene().Destroy(slot->obj);
    slot->obj = nullptr;
    slot->id = -1;
    slot->link.clear();
  }
  isInit = false;
}

nlohmann::json NativeAdsManager::DumpState() const {
  nlohmann::json slots = nlohmann::json::array();
  for (const NativeAdBanner* slot : banners) {
    // Hidden slots are written as null to keep each entry at its banner's index.
    if (!slot || !slot->Object().ActiveSelf())
      slots.push_back(nullptr);
    else
      slots.push_back({{"id", slot->id}, {"link", slot->link}});
  }
  return {{"isInit", isInit}, {"slots", slots}};
}

namespace {

// {"nativeAds": [id, ...]}: the scene's set-up with these app numbers (-1 an empty slot), planned
// afresh; {"nativeAds": false} hides every slot.
const bool kRegistered = [] {
  ScriptDriver::RegisterStep("nativeAds", [](const nlohmann::json& args, Scene&) {
    NativeAdsManager* mgr = NativeAdsManager::Instance();
    if (!mgr) return std::string("nativeAds: the scene has no native advertisements");
    if (args.is_boolean() && !args.get<bool>()) {
      mgr->HideAll();
      return std::string();
    }
    if (!args.is_array()) return std::string("nativeAds: expected a list of app numbers or false");
    std::vector<int> ids;
    for (const auto& id : args) {
      if (!id.is_number_integer()) return std::string("nativeAds: expected a list of app numbers");
      ids.push_back(id.get<int>());
    }
    // The whole list has been checked by now, so a bad entry leaves the current slots unchanged.
    // Clear must come first, or SetUp would return at isInit.
    mgr->Clear();
    mgr->SetUp(ids);
    return std::string();
  });
  return true;
}();

}  // namespace

}  // namespace tellomi
