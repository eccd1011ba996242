/*
 * Handles a ball's contacts and the line drawn with it. Each collision first checks for spikes,
 * which hide the ball once, and then, if the body is fast enough, picks a knock by the other
 * object's tag. The speed comes from the body that Awake looks up, while Active and Deactive only
 * touch the line.
 */
#include "objects/ball.h"

#include <cmath>

#include "objects/object_tags.h"
#include "platform/graphics/renderers.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "presentation/effects.h"
#include "presentation/sound_manager.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(BallController);

// --- BallController --------------------------------------------------------------------------

void BallController::Fields(FieldVisitor& v) {
  v("acc", acc);
  v("_rigid", _rigid);
  v("oldVel", oldVel);
  v("newVel", newVel);
  v("f", f);
  v("line", line);
  v("burst", burst);
}

void BallController::Awake() {
  // A body already linked is kept; the lookup only fills an empty link.
  if (!_rigid) _rigid = GetComponent<Rigidbody2D>();
}

void BallController::OnCollisionEnter2D(const Collision2D& collision) {
  const GameObject* other = collision.gameObject;
  if (!other) return;
  SoundManager* sound = SoundManager::Instance();
  if (other->CompareTag(tags::kSpike) && !burst) {
    // Hidden, not destroyed: the level's copy is thrown away with the run.
    burst = true;
    Object().SetActive(false);
    if (sound) sound->BallExplose();
    if (EffectController* effects = EffectController::Instance())
      effects->BallMini(GetTransform().Position());
  }
  // Without a body the speed counts as 0 and no knock is played. The limit itself is silent too: a
  // velocity of (0, 1) returns here.
  const Vec2 vel = _rigid ? _rigid->velocity() : Vec2{};
  if (!sound || std::sqrt(vel.x * vel.x + vel.y * vel.y) <= kQuietSpeed) return;
  if (other->CompareTag(tags::kBall))
    sound->BallVBall();
  else if (other->CompareTag(tags::kBalloon))
    sound->Balloon();
  else
    sound->BallCollisionSfx();
}

void BallController::Active() {
  if (!line) return;
  if (GetTransform().LocalEulerAngles().z == 1) {
    line->SetPositionCount(2);
    line->SetPosition(0, {-0.005f, -0.4f, 1});
    line->SetPosition(1, {-0.005f, 3.44f, 1});
  }
  line->SetEnabled(true);
}

void BallController::Deactive() {
  if (line) line->SetEnabled(false);
}

}  // namespace tellomi
