#pragma once

#include <string_view>

#include "level/level_data.h"
#include "level/level_hud.h"
#include "level/level_map.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

class Animator;
class Camera;
class LevelGenerator;

// Runs one level from the app controller's hand-over until the map's finish report, then the
// win sequence (wait, three-star offer, win panel) or the game-over sequence (wait, continue
// offer in the timed mode, game-over panel). Lives on the game screen's object.
class GameController final : public Component,
                             public SingleInstance<GameController>,
                             public IOnLevelFinished {
 public:
  static constexpr float kWinDelay = 0.8f;
  static constexpr float kGameOverDelay = 1.4f;
  static constexpr float kDeclinedContinueDelay = 0.4f;

  int currentLevel = 0;
  int totalCoin = 0;
  LevelGenerator* levelHolder = nullptr;
  bool isInGame = false;
  bool canDrag = false;
  bool canBack = true;
  // The HUD (GameUI).
  LevelHud* ui = nullptr;
  LevelMap* levelMap = nullptr;
  int totalMan = 0;
  float timeDelay = 0;
  bool isClicked = false;
  GameObject* ambulanceTransform = nullptr;
  Animator* ambulanceAni = nullptr;
  int totalStar = 0;
  bool isButtonDown = false;
  float timeDelayEndGame = 0;
  bool isWon = false;
  bool canPress = true;
  int star = 1;
  bool isWaiting = false;
  int lastSkin = -1;

  // Runtime only.
  LevelDataPtr selectedLevelData = LevelData::None();
  Camera* cam = nullptr;
  GameObject* camTransform = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void SetUp(const LevelDataPtr& levelData);
  void OnFinished(LevelMap* map, int stars, bool isSkipped) override;
  void PrePareNextLevel(const LevelDataPtr& levelData);
  // Whether the level's map is in this build (asked of the level loader).
  bool HasLevel(GameMode mode, int level) const;
  void ClearLevel();
  void DisplayWinGame();
  void ResetGame();
  void StopCorou() { StopAllSequences(); }
  void Show();
  void Clean();
  void AddPeople();
  bool CheckWin() const { return totalMan == 0; }
  int GetStar() const { return totalStar; }

  // Operations kept for controls that may bind them.
  void Retry();
  void PrepareGame(const LevelDataPtr& levelData);
  void ToLevelMenu();
  void GameOver();
  void OnBack();
  void Close();
  void Deactive();
  void Active();

  // The entry contract up to the app controller's ActiveGame: the level number, the mode's map
  // holder, its map activated and kept, the release control reset. `keepHolder` (retry) stays
  // on the holder in use. Throws std::out_of_range when the scene has no such map.
  void PrepareEntry(const LevelDataPtr& levelData, bool keepHolder = false);

 private:
  void WinGame(int stars);
  Sequence ShowSequence();
  Sequence WinSequence();
  Sequence GameOverSequence();
  Sequence WaitForPrepareGame(LevelDataPtr levelData, float seconds);
  void TakeCamera();
};

}  // namespace tellomi
