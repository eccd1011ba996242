#pragma once

#include <string_view>

#include "level/level_data.h"
#include "platform/scene/component.h"

namespace tellomi {

// The chapter menu (stand-in until the real menus land).
class MenuController final : public Component {
 public:
  int currentLevel = 1;
  int currentChapter = 1;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  // Fills the menu; with `toMenu` it goes straight on into the current chapter's level grid.
  void SetUp(bool toMenu);
  void Show() { Active(); }
  void Hide() { Deactive(); }
  void Active();
  void Deactive();
  void Clean() {}
  void ToHome();
  void OnBack() { ToHome(); }
  // The chapter list shown again (back from the level grid).
  void ShowChapterList();
};

// The level grid of one chapter.
class LevelButtonManager final : public Component {
 public:
  // The chapter shown.
  int currentChapter = 1;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  // Shows the grid of `chapter` of the list `data`.
  void SetUp(const Data& data, int chapter);
  void Show() { Active(); }
  void Hide() { Deactive(); }
  void Active();
  void Deactive();
  void ToHome();
  void OnBack();
  // A click on the level's button: the level starts, and leaving it comes back here.
  void PlayLevel(int level);
};

// The list of challenge modes.
class ChallengeButtonManager final : public Component {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Active();
  void Deactive();
  void Show() { Active(); }
  void Hide() { Deactive(); }
  void OnBack() { Deactive(); }
};

}  // namespace tellomi
