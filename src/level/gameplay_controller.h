#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "level/stage_hooks.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"
#include "rope/rope_listener.h"

namespace tellomi {

class Animator;
class HumanController;
class RopeController;

// The furniture every level shares and the map only positions: the burning house with its rope
// post (the start anchor) and the rescue point with its board and its vehicle (the end anchor).
// It owns the scene's one rope and one crowd, creates them for each level, shows the house
// picture and lets its fire grow in. It is the level side's stage (StageHooks) and the rope's
// listener.
class GameplayController final : public Component,
                                 public SingleInstance<GameplayController>,
                                 public StageHooks,
                                 public RopeListener {
 public:
  static constexpr float kPostX = 1.2f;
  static constexpr float kPostY = -0.77f;
  static constexpr float kSirenAbove = 0.6f;  // a draw above this plays the siren
  static constexpr float kSirenVolume = 0.5f;
  static constexpr float kFireGrowth = 0.24f;
  static constexpr float kFireFull = 0.99f;

  GameObject* ropePrf = nullptr;
  RopeController* rope = nullptr;
  HumanController* humanController = nullptr;
  GameObject* startPos = nullptr;
  GameObject* endPos = nullptr;
  // One object per house picture; child 0 of each is its fire.
  std::vector<GameObject*> houseHolder;
  GameObject* currentHouse = nullptr;
  std::string ambulanceSFX;
  GameObject* houseTransform = nullptr;
  GameObject* ambulanceTransform = nullptr;
  GameObject* postTransform = nullptr;
  GameObject* boardTransform = nullptr;
  Animator* endAni = nullptr;
  GameObject* planeObj = nullptr;
  GameObject* ambulanceObj = nullptr;
  GameObject* hospitalObj = nullptr;
  Animator* planeAnim = nullptr;
  bool isInit = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Places and prepares the stage for a level between the map's anchors.
  void SetUp(GameObject* mapStart, GameObject* mapEnd, int totalMan, bool isStartRight,
             bool isEndRight, bool isChallenge, bool isPlane, bool isPremium);
  // -1 picks a house at random.
  void SetHouse(int index) override;
  void Ignite() override;
  void Show();
  void Hide();
  void Clear();
  void RopeConnected() override;
  void Move() {}
  // Not started by the game: eases the start anchor towards `to` for a second.
  Sequence DoShow(Vec3 to, Vec3 unused);

  // StageHooks.
  void ClearStage() override { Clear(); }
  void SetUpStage(GameObject* mapStart, GameObject* mapEnd, int totalMan, bool isStartRight,
                  bool isEndRight, bool isChallenge, bool isPlane, bool isPremium) override {
    SetUp(mapStart, mapEnd, totalMan, isStartRight, isEndRight, isChallenge, isPlane, isPremium);
  }
  void ShowStage() override { Show(); }
  // The rope's bends point at the map's pegs, which go with the map: they are dropped here.
  void HideStage() override;
  int HouseCount() const override { return static_cast<int>(houseHolder.size()); }
  void SetRopeActive(bool active) override;
  void HoldRopeHint() override;
  void OnceOnRopeConnected(std::function<void()> fn) override;
  void SetCrowdCanGoToAmbulance(bool canGo) override;
  void MoveCrowd() override;
  bool AnyHumanMoving() const override;
  int HouseFiguresDone() const override;
  void OnceOnCrowdFirstMove(std::function<void()> fn) override;
  void SetRopeLimit(bool isLimit, float maxLength) override;
  void RecreateRope() override;
  int CrowdUndone() const override;
  bool CrowdSentAll() const override;
  std::vector<Human*> KillAllMovingHuman() override;
  void ReviveHumen(const std::vector<Human*>& humen) override;
  void MergeCrowd() override;
  void GetAllHumanReady() override;
  void PlayVehicle(std::string_view animation) override;

  // RopeListener.
  bool IsHumenMoving() override { return AnyHumanMoving(); }
  void OnRopeDisconnected() override;
  // The limited rope's length display on the HUD.
  void SetLength(float meter, float time) override;

 private:
  void Init();
  Sequence DoIgnite(GameObject* fire);
  void SetVehicle(bool isPlane, bool isPremium);
};

}  // namespace tellomi
