#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace tellomi {

class Animator;
class HingeJoint2D;
class Transform;

// Catches the first block (or, until a block comes, the latest stick) that enters its trigger
// on its first hinge joint.
class Hook final : public Component {
 public:
  std::vector<HingeJoint2D*> hingeJoint2D;
  bool check = false;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void OnTriggerEnter2D(Collider2D* other) override;
};

// Turns its drawing with the speed of its hinge, `cos` degrees per frame for each degree per
// second of the joint.
class RotateHook final : public Component {
 public:
  HingeJoint2D* hingeJoint2D = nullptr;
  float rotateSpeed = 0;
  float cos = 0;

  void Fields(FieldVisitor& v) override;
  void Update() override;
};

// Spins for ever about `angleVector` at `speed` degrees a second.
class RotateMySelf final : public Component {
 public:
  Transform* trans = nullptr;
  float speed = 120;
  // Shown only while the part turns.
  GameObject* rotateTrans = nullptr;
  Vec3 rotateAngleTmp;
  Vec3 angleVector{0, 0, 1};

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
};

// Swings between `angle1` and `angle2` at `speed` degrees a second, starting at `angle1`.
class RotateLimitAngle final : public Component {
 public:
  float angle1 = 0;
  float angle2 = 0;
  float speed = 3;
  Transform* trans = nullptr;
  Vec3 angleTmp;
  Vec3 angleVector{0, 0, 1};
  bool dir = false;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
};

// Circles the world position of `targetPos` at `speed` degrees a second.
class RotateAroundObj final : public Component {
 public:
  Transform* trans = nullptr;
  float speed = 30;
  GameObject* targetPos = nullptr;

  void Fields(FieldVisitor& v) override;
  void Update() override;
};

// Bounces: any contact plays the spring sound and fires the parent's "Active" trigger.
class SpringController final : public Component {
 public:
  Animator* ani = nullptr;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;
};

// Stretches the coil drawing to the height of the platform resting on it.
class SpringCompress final : public Component {
 public:
  GameObject* spring = nullptr;
  GameObject* ground = nullptr;
  float angle = 0;
  float distanceScale = 0.7f;
  float distancePos = 1.5f;
  float currentPos = 0;
  float currentScale = 0;
  float percent = 0;

  void Fields(FieldVisitor& v) override;
  void Update() override;
};

// Latches once anything but a box touches it.
class SpringGround final : public Component {
 public:
  bool isActive = false;

  void Fields(FieldVisitor& v) override { v("isActive", isActive); }
  void OnCollisionEnter2D(const Collision2D& collision) override;
};

// The first collider to enter its trigger opens `door` for good: the door's animator gets the
// "Open" flag and the button's own animator "Active". A door without an animator is put away.
class DoorButton final : public Component {
 public:
  GameObject* door = nullptr;
  bool isPress = false;
  Animator* anim = nullptr;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void OnTriggerEnter2D(Collider2D* other) override;
};

// A marker: the surface belt that the level's bodies ride on. Its motion is the level's
// (a kinematic body or surface speed), not code.
class Conveyor final : public Component {};

}  // namespace tellomi
