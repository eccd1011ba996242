#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace tellomi {

class LineRenderer;
class Rigidbody2D;

// A rolling ball: it bursts on spikes and knocks audibly on whatever it meets fast enough.
class BallController final : public Component {
 public:
  // Below this speed a contact makes no sound.
  static constexpr float kQuietSpeed = 1;

  Vec2 acc;
  Rigidbody2D* _rigid = nullptr;
  Vec2 oldVel;
  Vec2 newVel;
  float f = 0;
  LineRenderer* line = nullptr;
  // Set when it has burst.
  bool burst = false;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;
  void Active();
  void Deactive();
};

}  // namespace tellomi
