#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "level/level_data.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "screens/framework/button_manager.h"
#include "screens/framework/interfaces.h"
#include "screens/framework/press_button.h"

namespace tellomi {

namespace ui {
class Image;
class Text;
}  // namespace ui

class ChapterButton;
class LevelButton;

// The level grid of one chapter, with arrows to the neighbouring chapters.
class LevelButtonManager final : public ButtonManager, public tellomi::OnBack {
 public:
  ui::Text* chapterNameText = nullptr;
  ui::Text* starText = nullptr;
  // Each inside its arrow button, which is its parent object.
  ui::Text* nextChapterText = nullptr;
  ui::Text* prevChapterText = nullptr;
  ChapterButton* currentChapterButton = nullptr;
  ui::Image* starProgress = nullptr;
  ui::Image* levelProgress = nullptr;
  GameObject* bestLevelImg = nullptr;
  GameObject* bestStarImg = nullptr;
  ui::Text* starPerChapText = nullptr;
  ui::Text* levelPerChapText = nullptr;

  // Runtime only: the chapter shown, for the way back from a level.
  int currentChapter = 1;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void Clean() override {}
  void Init() override;
  void SetUp(const Data& levels) override;
  // Shows the grid of the card's chapter.
  void SetUp(const Data& levels, ChapterButton* card);
  // The same for a chapter number, through the chapter menu's card of it.
  void SetUp(const Data& levels, int chapter);
  void Refresh() override {}
  // Starts the button's level.
  void OnSelected(ButtonAbstract* button) override;
  void NextChapter();
  void Previoushapter();
  void ToHome();
  void OnBack() { ToHome(); }
  // Starts `level` as its button would once open; leaving the level comes back here.
  void PlayLevel(int level);

  LevelButton* Button(size_t index) const;

 private:
  void ShowChapter(ChapterButton* card);
  bool StartLevel(int level);
};

// One level of the grid.
class LevelButton final : public ButtonAbstract {
 public:
  static constexpr std::string_view kCurrentFlag = "Current";

  int level = 0;
  bool isUnlocked = false;
  bool isCurrentLevel = false;
  // The next level to play when the button was set up.
  int current = -1;
  ui::Text* levelText = nullptr;
  ui::Image* levelPanel = nullptr;
  std::string normalImg;
  std::string unFinishImg;
  std::string lockLvImg;
  std::string selectedImg;
  std::vector<GameObject*> stars;
  GameObject* starImg = nullptr;
  GameObject* lockImg = nullptr;
  GameObject* currentText = nullptr;
  bool isSelected = false;
  Vec3 scale{1, 1, 1};
  // Carried for the scene; no behaviour.
  int totalStar = 0;
  bool isLocked = false;
  std::string previewSprite;
  Color selectedColor = Color::White();
  Color finishedColor = Color::White();
  Color lockColor = Color::White();
  bool isFinished = false;
  bool isSkipped = false;
  bool isFullyFinished = false;
  float angle = 0;

  void Fields(FieldVisitor& v) override;

  void Clean() override {}
  void Init(ButtonManager* owner) override;
  void SetUp(const Data& levels) override { data = &levels; }
  void SetUp(const Data& levels, int levelNumber, int toPlay);
  void Refresh() override {}
  // The button's click: opens the level, the premium notice, or only clicks.
  void OnSelected() override;
};

// The grid's arrow to the following chapter.
class NextChapter final : public PressButton {
 public:
  LevelButtonManager* levelButtonManager = nullptr;
  // Set by a press, cleared when its action runs.
  bool isClick = false;

  void Fields(FieldVisitor& v) override { v("levelButtonManager", levelButtonManager); }
  void OnEnable() override;

 protected:
  void Action() override;
  // One chapter per press: a press while the last one still plays is ignored.
  bool AcceptPress() override;
};

// The grid's arrow to the chapter before.
class PreviousChapter final : public PressButton {
 public:
  LevelButtonManager* levelButtonManager = nullptr;

  void Fields(FieldVisitor& v) override { v("levelButtonManager", levelButtonManager); }

 protected:
  void Action() override;
};

}  // namespace tellomi
