#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace tellomi {

class GameObject;
class Human;

// What the level side (level maps, the level controller, the app controller) asks of the shared
// gameplay stage: the house and rescue point (GameplayController), the one rope
// (RopeController) and the one crowd of stick figures (HumanController).
//
// The stage implements this once and registers itself with SetStageHooks() when its object is
// created (and SetStageHooks(nullptr) when it goes). Until then every call is a harmless no-op
// and every query answers as an empty stage would, so menus and level loading work without a
// stage in the scene.
//
// All calls arrive on the main thread, from Update, sequences or finish reports.
class StageHooks {
 public:
  virtual ~StageHooks() = default;

  // --- The stage itself (GameplayController) ---

  // Before every set-up and whenever a level is prepared: the rope's Clear() and the crowd's
  // OnClear().
  virtual void ClearStage() {}
  // Places and prepares the stage for a level: anchors at the local positions of the map's
  // `startPos` / `endPos`, the rope between their world positions on the house's side, a crowd
  // of `totalMan` figures, the post and board sides, the rescue vehicle (hospital when premium,
  // plane when `isPlane`, ambulance otherwise). Both transforms belong to the map's template.
  virtual void SetUpStage(GameObject* /*startPos*/, GameObject* /*endPos*/, int /*totalMan*/,
                          bool /*isStartRight*/, bool /*isEndRight*/, bool /*isChallenge*/,
                          bool /*isPlane*/, bool /*isPremium*/) {}
  virtual void ShowStage() {}
  // Hidden when the win panel shows and when a level is left.
  virtual void HideStage() {}
  // Shows house picture `index`; -1 picks one at random.
  virtual void SetHouse(int /*index*/) {}
  // The current house's fire grows in.
  virtual void Ignite() {}
  // How many house pictures the stage has; a map draws its house among them once.
  virtual int HouseCount() const { return 0; }

  // --- The rope (RopeController) ---

  // The rope's `active` switch: whether the player may drag it.
  virtual void SetRopeActive(bool /*active*/) {}
  // Called each frame while the player holds the release control: the idle hint timer is held
  // at 20 and the hide timer at 0.
  virtual void HoldRopeHint() {}
  // Calls `fn` once, at the rope's next connection (the first tutorial hint's end).
  virtual void OnceOnRopeConnected(std::function<void()> /*fn*/) {}
  // The limited rope: it never grows past `maxLength` units and cannot connect at the cap.
  virtual void SetRopeLimit(bool /*isLimit*/, float /*maxLength*/) {}
  // A fresh rope from where the last one connected (the next round of a Hardest map).
  virtual void RecreateRope() {}

  // --- The crowd (HumanController) ---

  // Whether the figures go on to the rescue vehicle when they arrive.
  virtual void SetCrowdCanGoToAmbulance(bool /*canGo*/) {}
  // Each frame while the release control is held: sends the next figure along the rope when its
  // reload time has run out and the rope is connected.
  virtual void MoveCrowd() {}
  // Is any figure still sliding along the rope.
  virtual bool AnyHumanMoving() const { return false; }
  // House figures (those the crowd created, not the layout's standing figures) that are active
  // and either waiting at the rescue point for the others or dead: those that can no longer
  // come.
  virtual int HouseFiguresDone() const { return 0; }
  // Calls `fn` once, when the crowd sends its first figure (the second tutorial hint's end).
  virtual void OnceOnCrowdFirstMove(std::function<void()> /*fn*/) {}
  // Figures in play that are active and neither waiting at the rescue point nor dead.
  virtual int CrowdUndone() const { return 0; }
  // No start figure is still waiting in the house to be sent.
  virtual bool CrowdSentAll() const { return true; }
  // Kills every sliding figure and returns them; the killed can be revived with ReviveHumen.
  virtual std::vector<Human*> KillAllMovingHuman() { return {}; }
  virtual void ReviveHumen(const std::vector<Human*>& /*humen*/) {}
  // Between the rounds of a Hardest map: the figures picked up on the way join the crowd, its
  // sending starts over, and every shown figure waits again.
  virtual void MergeCrowd() {}
  virtual void GetAllHumanReady() {}
  // The rescue vehicle's animation by name ("plane_ani", "plane_takeoff_ani").
  virtual void PlayVehicle(std::string_view /*animation*/) {}
};

// The registered stage, or a shared no-op stage when none is registered. Never null.
StageHooks& Stage();
// Null unregisters. The caller keeps ownership.
void SetStageHooks(StageHooks* hooks);
bool HasStageHooks();

}  // namespace tellomi
