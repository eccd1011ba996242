#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

class GameplayController;
class Human;
class RopeController;

// The level's crowd: places the figures in the burning house, takes a pruned copy of the rope
// when it connects, sends one figure along it every reloadTime while the player holds the
// release control, and answers the maps' questions about who waits, slides, arrived or died.
class HumanController final : public Component, public SingleInstance<HumanController> {
 public:
  static constexpr float kDefaultSpeed = 6.5f;
  static constexpr float kFastSpeed = 15;
  // Two rope pieces shorter than this together lose their middle point.
  static constexpr float kPruneLength = 0.2f;
  static constexpr int kVibrationMs = 20;
  static constexpr float kSlideSfxGap = 0.2f;
  static constexpr float kTingSfxGap = 0.13f;
  static constexpr int kSkinVariants = 7;

  bool canPlaySlideSFX = true;
  bool canPlayTingSFX = true;
  GameplayController* gameplayController = nullptr;
  RopeController* ropeController = nullptr;
  float reloadTime = 0.5f;
  // The house object whose children are the figures.
  GameObject* firedHouse = nullptr;
  bool wasConnected = false;
  float loadingTime = 0;
  // The first totalMan are in play; the rest are hidden.
  std::vector<Human*> humen;
  // Picked up along the way this run, in pick-up order.
  std::vector<Human*> wayHumen;
  int currentHuman = 0;
  float speed = kDefaultSpeed;
  std::vector<Vec2> positions;
  std::string slideSFX;
  std::string tingSFX;
  int totalMan = 0;
  int skinID = 0;
  std::vector<Human*> defaultList;
  // Fires at the first departure after registration, once.
  std::function<void()> callback;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void OnStart();
  void OnCreate(int count, bool isRight, bool isEndRight, bool isChallenge);
  void OnRopeConnected();
  void OnRopeDisconnected() { wasConnected = false; }
  void OnClear();
  // Each frame the release control is held: the next figure leaves once loadingTime ran out.
  void Move();

  bool IsHumenMoving() const;
  bool DidRescueAll() const;
  // Figures in play that arrived or died.
  int GetTotalManWasReach() const;
  // Figures in play that neither arrived nor died; with GetTotalManWasReach it makes totalMan.
  int GetTotalManInHouse() const { return totalMan - GetTotalManWasReach(); }
  int GetTotalMovingMan() const;
  bool DoHaveHuman() const { return currentHuman != totalMan; }
  // Kills every figure now sliding and returns them (the timed map revives them on continue).
  std::vector<Human*> KillAllMovingHuman();
  void SetHumanAmbulance(bool canGo);
  // Between hardest-challenge stages: the picked-up figures join the crowd...
  void Merge();
  // ...and every shown figure waits again.
  void GetAllHumanReady();
  void RegisterFirstMoveEvent(std::function<void()> fn);
  void ChangeSkin(int id);
  void PlaySlideSFX();
  void PlayTingSFX();
  void ResetSlideSFX() { canPlaySlideSFX = true; }
  void ResetTingSFX() { canPlayTingSFX = true; }

  // A figure is going away: it leaves every list.
  void Forget(const Human* h);

 private:
  void HumanSwap();
  // humen[0 .. totalMan - 1], bounded by the list (a level asking for more is bad data).
  size_t InPlay() const;
};

// The pruning pass on a copy of the rope: for each i, a middle point p[i + 1] whose two pieces
// are together shorter than `minLength` goes; the scan moves on after a removal, so the new
// p[i + 1] is not tested against p[i] again. The ends always stay.
void PruneRopePoints(std::vector<Vec2>& points, float minLength);

}  // namespace tellomi
