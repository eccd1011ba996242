#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "services/promote_controller.h"

namespace tellomi {

class GameObject;
namespace ui {
class Image;
class Text;
}  // namespace ui

// One entry of the more-games screen: the game's icon, name and rating, and an open button when
// it is installed or a download button when it is not.
class GameItem final : public Component {
 public:
  ui::Image* icon = nullptr;
  GameObject* openBtn = nullptr;
  GameObject* downloadBtn = nullptr;
  ui::Text* nameGame = nullptr;
  ui::Image* star = nullptr;
  std::string packagename;
  std::string gameName;
  bool isInstalled = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void SetUp(const PromotedItem& game, bool installed);
  // Installed: the app starts; else its store page opens.
  void OnClick();
  void OpenApp();
};

// The more-games screen: every game of the maker's list but this one, in a grid.
class MoreGameController final : public Component {
 public:
  GameObject* parent = nullptr;  // the grid holding the entries
  GameObject* entry = nullptr;   // the entry template (inactive)
  std::string gamesFile = "promotion/games.json";
  std::vector<PromotedItem> listGames;
  Vec3 scale{1, 1, 1};

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;

  void CheckScreen();
  void Init();
  void Close();
  // The entries made by the last Init, in list order.
  const std::vector<GameItem*>& Items() const { return items_; }

 private:
  std::vector<GameItem*> items_;
  bool baseSpacingKnown_ = false;
  Vec2 baseSpacing_;
};

// The maker's games of a promotion file, in order; empty (with a warning) when it is unreadable.
std::vector<PromotedItem> LoadPromotedGames(const std::string& assetPath);

}  // namespace tellomi
