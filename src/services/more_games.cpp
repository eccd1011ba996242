/*
 * Reads the list of promoted games from a JSON asset and turns it into a grid of entries to open
 * or download. Enabling MoreGameController first fits spacing and scale to the shape of the
 * screen, then rebuilds the entries by cloning a template and handing each GameItem its game and
 * installed state. A click logs an event and opens an address taken from the service settings.
 * PromoteController reads its games through the same loader, so a change to what it accepts
 * affects the house ads too.
 */
#include "services/more_games.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <nlohmann/json.hpp>

#include "level/game_services.h"
#include "platform/content/scene_io.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/driver/script_driver.h"
#include "platform/net/device_links.h"
#include "platform/net/service_settings.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(GameItem);
TELLOMI_REGISTER_COMPONENT(MoreGameController);

namespace {

// std::toupper is undefined for negative values, so each byte passes through unsigned char first.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void OpenStorePage(const std::string& package) {
  const std::string prefix = ServiceConfig().Text("storePage.prefix");
  if (!prefix.empty()) OpenAddress(prefix + package);
}

}  // namespace

// Any failure gives an empty list, which callers can loop over as it is. isInstalled keeps its
// default of false here; PromoteController fills it in later.
std::vector<PromotedItem> LoadPromotedGames(const std::string& assetPath) {
  std::vector<PromotedItem> games;
  std::string text;
  if (!ReadTextFile(AssetPath(assetPath), text)) {
    LogWarn("cross-promotion: no game list at {}", assetPath);
    return games;
  }
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  // value() throws on anything but an object, so the is_object test has to come before it.
  if (doc.is_discarded() || !doc.is_object() || doc.value("format", "") != "tellomi-promotion" ||
      doc.value("version", 0) != 1 || !doc.contains("games") || !doc["games"].is_array()) {
    LogError("cross-promotion: {} is not a tellomi-promotion file, version 1", assetPath);
    return games;
  }
  for (const auto& g : doc["games"]) {
    // An entry without a textual package name is dropped and the rest are kept, so positions in
    // the result count accepted games, not JSON entries.
    if (!g.is_object() || !g.contains("packageName") || !g["packageName"].is_string()) continue;
    PromotedItem item;
    item.id = g.value("id", "");
    item.name = g.value("name", item.id);
    item.packageName = g["packageName"].get<std::string>();
    item.starRate = g.value("starRate", 0.0f);
    item.icon = g.value("icon", "");
    item.poster = g.value("poster", "");
    item.banner = g.value("banner", "");
    games.push_back(std::move(item));
  }
  return games;
}

void GameItem::Fields(FieldVisitor& v) {
  v("icon", icon);
  v("openBtn", openBtn);
  v("downloadBtn", downloadBtn);
  v("nameGame", nameGame);
  v("star", star);
  v("packagename", packagename);
  v("gameName", gameName);
  v("isInstalled", isInstalled);
}

bool GameItem::Call(std::string_view method, const MessageArg& arg) {
  // A probe answers true without running the click; otherwise the comma operator runs it and
  // yields true.
  if (method == "OnClick") return arg.probe || (OnClick(), true);
  return Component::Call(method, arg);
}

// gameName keeps the original spelling for OnClick, while the label shows capitals. A rating of
// 3.8 gives -0.2, which the clamp turns into an empty star.
void GameItem::SetUp(const PromotedItem& game, bool installed) {
  isInstalled = installed;
  packagename = game.packageName;
  gameName = game.name;
  if (icon && !game.icon.empty()) icon->sprite = game.icon;
  if (openBtn) openBtn->SetActive(installed);
  if (downloadBtn) downloadBtn->SetActive(!installed);
  if (nameGame) nameGame->text = Upper(game.name);
  // The stars show the rating above four: 4.5 fills half.
  if (star) star->fillAmount = std::clamp(game.starRate - 4.0f, 0.0f, 1.0f);
}

void GameItem::OnClick() {
  if (packagename.empty()) return;
  const std::string name = Lower(gameName);
  // This is the state handed to SetUp; it is not asked again at the click.
  if (isInstalled) {
    game_services::LogEvent("ad_pv_moregame_" + name + "_open");
    OpenApp();
  } else {
    game_services::LogEvent("ad_pv_moregame_" + name + "_click");
    OpenStorePage(packagename);
  }
}

void GameItem::OpenApp() {
  // A desktop cannot start another app: the maker's page stands in, when one is set.
  const std::string page = ServiceConfig().Text("moreGames.fallbackPage");
  if (!page.empty()) OpenAddress(page);
}

void MoreGameController::Fields(FieldVisitor& v) {
  v("parent", parent);
  v("entry", entry);
  v("gamesFile", gamesFile);
  v("scale", scale);
}

bool MoreGameController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Close") return arg.probe || (Close(), true);
  return Component::Call(method, arg);
}

// Init copies scale onto the new entries, so CheckScreen has to set it first.
void MoreGameController::OnEnable() {
  CheckScreen();
  Init();
}

void MoreGameController::CheckScreen() {
  scale = {1, 1, 1};
  ui::GridLayout* grid = parent ? parent->GetComponent<ui::GridLayout>() : nullptr;
  if (!grid) return;
  // The grid's own spacing is remembered once, before the first change. Later runs start from it
  // again; otherwise the factors below would compound each time the screen is enabled.
  if (!baseSpacingKnown_) {
    baseSpacing_ = grid->spacing;
    baseSpacingKnown_ = true;
  }
  grid->spacing = baseSpacing_;
  grid->constraint = ui::GridConstraint::Flexible;
  // Width over height: 1080x2400 gives 0.45 and takes three tight columns at scale 0.9, 1080x1920
  // gives 0.5625 and keeps the base layout, 800x1280 gives 0.625 and takes double spacing at scale
  // 1.1. A height of zero counts as 1, which also keeps the base layout.
  const float a = Screen().height > 0 ? static_cast<float>(Screen().width) / Screen().height : 1;
  if (a >= 0.7f) return;
  if (a >= 0.62f) {
    grid->spacing = baseSpacing_ * 2;
    scale = scale * 1.1f;
  } else if (a < 0.55f) {
    grid->constraint = ui::GridConstraint::FixedColumnCount;
    grid->constraintCount = 3;
    grid->spacing = baseSpacing_ * 0.2f;
    scale = scale * 0.9f;
  }
}

void MoreGameController::Init() {
  // The old entries go before the early return below, so a missing parent or template leaves an
  // empty screen and no stale pointers in items_.
  for (GameItem* item : items_) GetScene().Destroy(&item->Object());
  items_.clear();
  if (!parent || !entry) return;
  listGames = LoadPromotedGames(gamesFile);
  const std::string own = ServiceConfig().Text("app.packageName");
  for (const PromotedItem& game : listGames) {
    if (game.packageName == own) continue;  // never this app itself
    GameObject* copy = CloneObject(entry, parent, "Game_" + game.id);
    if (!copy) continue;
    copy->GetTransform().SetLocalScale(scale);
    copy->SetActive(true);
    GameItem* item = copy->GetComponent<GameItem>();
    if (!item) continue;
    // The installed state is asked anew on each Init, so reopening the screen corrects the
    // buttons.
    item->SetUp(game, IsAppInstalled(game.packageName));
    items_.push_back(item);
  }
}

void MoreGameController::Close() { Object().SetActive(false); }

namespace {

// {"moreGames": true | false}: opens or closes the more-games screen.
const bool kRegistered = [] {
  // The step returns an empty text once the switch is made and a message when it could not be.
  ScriptDriver::RegisterStep("moreGames", [](const nlohmann::json& args, Scene& scene) {
    if (!args.is_boolean()) return std::string("moreGames: expected true or false");
    auto* more = scene.FindObjectOfType<MoreGameController>(true);
    if (!more) return std::string("moreGames: the scene has no more-games screen");
    more->Object().SetActive(args.get<bool>());
    return std::string();
  });
  return true;
}();

}  // namespace

}  // namespace tellomi
