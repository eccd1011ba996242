#include "services/promote_controller.h"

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
#include "services/promote_ad_manager.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(PromoteController);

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
}

void PromoteController::Awake() {
  if (!ClaimInstance()) return;
  LoadDataGame();
  GetCurrentPackage();
  screen_services::SetPromotionHandler([](std::string_view place, int level) {
    PromoteController* pc = Instance();
    if (!pc) return;
    if (place == "home") pc->Show(PromoteType::Home, level);
    if (place == "end") pc->Show(PromoteType::End, level);
    if (place == "pause") pc->Show(PromoteType::Pause, level);
    if (place == "win") pc->Show(PromoteType::Win, level);
  });
}

void PromoteController::OnDestroy() {
  if (Instance() == this) screen_services::SetPromotionHandler(nullptr);
  ReleaseInstance();
}

void PromoteController::OnApplicationFocus(bool focused) {
  if (focused) GetCurrentPackage();
}

void PromoteController::LoadDataGame() {
  // The more-games screen's list: the same file.
  listGames = LoadPromotedGames(gamesFile);
}

void PromoteController::GetCurrentPackage() {
  levelShow = ReadInt(KeyOf(PrefId::AdPromoverseLevelShow));
  currentPackage.clear();
  currentName.clear();
  index = -1;
  for (size_t i = 0; i < listGames.size(); ++i) {
    listGames[i].isInstalled = IsAppInstalled(listGames[i].packageName);
    if (index < 0 && !listGames[i].isInstalled) {
      index = static_cast<int>(i);
      currentPackage = listGames[i].packageName;
      currentName = listGames[i].id;
    }
  }
  MasterControl* mc = MasterControl::Instance();
  if (auto* house = mc ? mc->Object().GetComponentInChildren<PromoteAdManager>() : nullptr)
    house->hasPromotedGame = index >= 0;
}

bool PromoteController::Show(PromoteType type, int level) {
  if (level < levelShow || currentPackage.empty()) return false;
  if (type != PromoteType::Home && type != PromoteType::End && type != PromoteType::Pause &&
      type != PromoteType::Win)
    return false;
  game_services::LogEvent(std::string("ad_pv_") + TypeName(type) + "_" + currentName + "_show");
  static constexpr const char* kPos[] = {"home", "end", "pause", "setting", "quit",
                                         "banner", "inter", "reward", "win"};
  currentPos = kPos[static_cast<int>(type)];
  return true;
}

bool PromoteController::Show(PromoteType type) {
  if (currentPackage.empty()) return false;
  if (type != PromoteType::Setting && type != PromoteType::Quit) return false;
  game_services::LogEvent(std::string("ad_pv_") + TypeName(type) + "_" + currentName + "_show");
  currentPos = type == PromoteType::Setting ? "setting" : "quit";
  return true;
}

void PromoteController::OpenUrl() {
  if (currentPackage.empty()) return;
  game_services::LogEvent("ad_pv_" + currentPos + "_" + currentName + "_click");
  const std::string prefix = ServiceConfig().Text("storePage.prefix");
  if (!prefix.empty()) OpenAddress(prefix + currentPackage);
}

}  // namespace tellomi
