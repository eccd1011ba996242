#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

class GameObject;
struct PromotedItem;
namespace ui {
class Image;
class Text;
}  // namespace ui

// One prepared house advertisement of one game: its picture, name and rating. A tap goes to
// the cross-promotion, which knows the position and logs the click.
class HouseAdCard final : public Component {
 public:
  ui::Image* picture = nullptr;
  ui::Text* nameText = nullptr;
  ui::Image* star = nullptr;
  std::string position;  // the slot's: "home", "end", "banner", "inter"...
  std::string gameId;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  // `kind`: which of the game's pictures the layout is drawn for ("poster", "banner", "icon").
  void SetUp(const PromotedItem& game, const std::string& kind);
  void OnClick();
};

// Where a screen shows its house advertisement. The cross-promotion fills it with one copy of
// `card` per game of the maker's list, in list order, and shows the promoted one.
class HouseAdSlot final : public Component {
 public:
  std::string position;
  std::string picture = "poster";
  GameObject* card = nullptr;  // the layout, inactive
  std::vector<GameObject*> objs;

  void Fields(FieldVisitor& v) override;
  void Build(const std::vector<PromotedItem>& games);
};

// A native advertisement slot: the template of one advertised app cloned into it.
class NativeAdBanner final : public Component {
 public:
  GameObject* obj = nullptr;
  int id = -1;
  std::string link;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  // Opens the store page of the app shown.
  void Select();
};

// House banners placed by the scene: each slot shows the app whose number the scene gives,
// unless that app is installed or has no store identifier ("none").
class NativeAdsManager final : public Component, public SingleInstance<NativeAdsManager> {
 public:
  std::vector<NativeAdBanner*> banners;
  std::vector<GameObject*> templates;  // one per advertised app
  std::vector<std::string> adLinks_Android;
  std::vector<std::string> adLinks_Ios;
  std::vector<int> adIds;
  bool isInit = false;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  void SetUp(const std::vector<int>& ids);
  void HideAll();
  // Drops the clones so that a later SetUp plans afresh (the driver's stand-in).
  void Clear();
  nlohmann::json DumpState() const;
};

}  // namespace tellomi
