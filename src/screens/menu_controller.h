#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "level/level_data.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"
#include "screens/challenge_menu.h"
#include "screens/framework/button_manager.h"
#include "screens/framework/interfaces.h"
#include "screens/level_menu.h"

namespace tellomi {

namespace ui {
class Image;
class Text;
}  // namespace ui

class ChapterButton;
class ChapterButtonManager;

// Raised by the operations of a screen part that is declared but never built.
class NotImplementedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The chapter menu: the game-wide totals and the list of chapter cards.
class MenuController final : public Component,
                             public SingleInstance<MenuController>,
                             public ICleanable,
                             public tellomi::OnBack {
 public:
  GameObject* _transform = nullptr;
  // The Normal current level when the menu was last set up.
  int currentLevel = 1;
  // The chapter holding the next level to play.
  int currentChapter = 1;
  GameMode currentSelectedMode = GameMode::Normal;
  ChapterButtonManager* buttonManager = nullptr;
  GameObject* listChapter = nullptr;
  // Child c - 1 is the card of chapter c.
  GameObject* listChapterButton = nullptr;
  ui::Text* starText = nullptr;
  ui::Text* levelText = nullptr;
  GameObject* bestStarObj = nullptr;
  GameObject* bestLevelObj = nullptr;
  ui::Image* starImg = nullptr;
  ui::Image* levelImg = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void OnDestroy() override;

  // Fills the menu; with `toMenu` it goes straight on into the current chapter's level grid.
  void SetUp(bool toMenu);
  void Show() { Active(); }
  void Hide();
  void Active();
  void Deactive();
  void Clean() override {}
  void ToHome();
  void OnBack() { ToHome(); }
  // Back from the level grid: the chapter list again, its cards counted afresh.
  void ShowChapterList();
  void CheckForUpdate(const std::string& version);

  // The card of `chapter` (1-based); null past the list.
  ChapterButton* CardOf(int chapter) const;

 private:
  void ShowTotals();
};

// The chapter list: one card per chapter of the Normal mode.
class ChapterButtonManager final : public ButtonManager {
 public:
  GameObject* boardPanel = nullptr;
  ui::Text* modeNameText = nullptr;
  // The card last centred by a scroll.
  ChapterButton* centeredButton = nullptr;
  int currentStage = 0;

  void Fields(FieldVisitor& v) override;

  void Clean() override {}
  void Init() override;
  void SetUp(const Data& levels) override;
  void SetUp(const Data& levels, int difficulty);
  void Refresh() override { ReCheckPremium(); }
  void OnSelected(ButtonAbstract* button) override;
  void Show(bool toMenu);
  // Every card set up from the store; the chapter of the next level may become the current
  // premium chapter.
  void ReCheckPremium();

  ChapterButton* Card(size_t index) const;

 private:
  LevelButtonManager* Grid() const;
};

// One chapter card of the chapter list.
class ChapterButton final : public ButtonAbstract {
 public:
  int chapter = 1;
  int totalStar = 0;
  int totalLevel = 0;
  ui::Image* preview = nullptr;
  ui::Text* chapterNameText = nullptr;
  ui::Text* starText = nullptr;
  ui::Text* levelText = nullptr;
  GameObject* bgLock = nullptr;
  GameObject* lockImg = nullptr;
  GameObject* currentPremiumChapterImg = nullptr;
  GameObject* buttonUnLockNow = nullptr;
  GameObject* bestImg = nullptr;
  bool isLock = false;
  bool isCurrentPremium = false;
  ui::Image* bgChapterImg = nullptr;
  Color colorLock = Color::Hex(0x9A9A9A);
  Color colorUnLock = Color::White();
  ui::Image* chapterImg = nullptr;
  std::string normalSprite;
  std::string currentSprite;
  std::string unlockSprite;
  // Carried for the scene; no behaviour.
  std::string description;
  ui::Text* descriptText = nullptr;
  GameObject* markDone = nullptr;
  GameObject* markStar = nullptr;
  bool isPremium = false;
  Vec3 pos;
  float yo = 0;
  bool test = false;
  float angle = 0;
  Vec3 idleVector;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void Clean() override {}
  void Init(ButtonManager* owner) override;
  void SetUp(const Data& levels) override { data = &levels; }
  void SetUp(const Data& levels, int chapterNumber, int totalFinishedLevel, int chapterState,
             bool displayPremiumChapter);
  void Refresh() override {}
  // The card's click.
  void Select() { OnSelected(); }
  void OnClickButtonUnLock();
  // Shown as open; the store calls it when it opens the chapter.
  void DisplayUnlock();
  void UpdateView(ChapterButtonManager* owner);

 private:
  void ShowLockState(int chapterState, bool displayPremiumChapter);
};

// The chapters' preview pictures, entry c - 1 for chapter c.
class PreviewData final : public Component, public SingleInstance<PreviewData> {
 public:
  std::vector<std::string> listPreview;

  void Fields(FieldVisitor& v) override { v("listPreview", listPreview); }
  void Awake() override { ClaimInstance(); }
  void OnDestroy() override { ReleaseInstance(); }
};

// The list before the chapter list. Only its showing and hiding are used; the rest was never
// built and says so.
class ModeButtonManager final : public ButtonManager {
 public:
  void Clean() override;
  void Init() override;
  void SetUp(const Data& levels) override;
  void Refresh() override;
  void OnSelected(ButtonAbstract* button) override;
};

}  // namespace tellomi
