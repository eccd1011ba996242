#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace tellomi {

// A boxing glove on a stretching arm: it rests at `p1`, punches out to `p2` faster and faster,
// holds, and draws back. It hits only through its colliders; the code kills nobody.
class Boxing final : public Component {
 public:
  enum Phase { kResting = 0, kPunching = 1, kHolding = 2, kDrawingBack = 3 };

  GameObject* p1 = nullptr;
  GameObject* p2 = nullptr;
  GameObject* line = nullptr;
  GameObject* hand = nullptr;
  float accelerationPunch = 0.1f;
  float accelerationHandDraw = 0.3f;
  float delayPunchTime = 2;
  float delayHandDrawTime = 0.5f;
  float velocity = 0;
  float punchTimeCooldown = 0;
  float handDrawTimeCooldown = 0;
  Vec2 direct12;
  float distanceP = 0;
  int process = kResting;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

 private:
  void PlaceHand(Vec2 local);
  void UpdateArm();
  Vec2 handAt_;  // where the glove is going this step
};

}  // namespace tellomi
