/*
 * Turns pointer events on a held control into the level controller's isClicked flag, and redraws
 * the control each frame from the rope's state. held_ follows the finger for drawing, while
 * isClicked is written only while canPress is true. A release that comes during the lock is
 * remembered and settled later by Update().
 */
#include "screens/on_click_img.h"

#include "level/game_controller.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/ui/image.h"
#include "rope/rope_controller.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(OnClickImg);

void OnClickImg::Fields(FieldVisitor& v) {
  v("hint", hint);
  v("visual", visual);
  v("pressedScale", pressedScale);
  v("idleAlpha", idleAlpha);
}

void OnClickImg::OnPointerDown(const PointerEvent&) {
  GameController* level = GameController::Instance();
  if (!level || !level->canPress) {
    LogDebug("Return");
    return;
  }
  level->isClicked = true;
  held_ = true;
  // A new press cancels a pending release; otherwise the next Update() would clear the isClicked
  // just set.
  releasedWhileLocked_ = false;
}

void OnClickImg::OnPointerUp(const PointerEvent&) {
  held_ = false;
  GameController* level = GameController::Instance();
  if (!level || !level->canPress) {
    LogDebug("ReturnUp");
    // Without a level controller there is no flag to settle later, so nothing is remembered.
    releasedWhileLocked_ = level != nullptr;
    return;
  }
  level->isClicked = false;
  releasedWhileLocked_ = false;
}

void OnClickImg::OnDisable() {
  held_ = false;
}

void OnClickImg::Update() {
  // Otherwise the figures would go on leaving after the continue offer with nobody holding.
  if (releasedWhileLocked_) {
    GameController* level = GameController::Instance();
    if (level && level->canPress) {
      level->isClicked = false;
      releasedWhileLocked_ = false;
    }
  }
  const RopeController* rope = RopeController::Instance();
  const bool connected = rope && rope->wasConnected;
  // SetActive runs only on a change: connected and held gives false, so a visible hint is hidden
  // once.
  if (hint && hint->ActiveSelf() != (connected && !held_)) hint->SetActive(connected && !held_);
  if (!visual) return;
  const float s = held_ ? pressedScale : 1.0f;
  visual->GetTransform().SetLocalScale({s, s, 1});
  if (auto* image = visual->GetComponent<ui::Image>()) image->color.a = connected ? 1 : idleAlpha;
}

}  // namespace tellomi
