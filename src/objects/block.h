#pragma once

#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace tellomi {

class PathCurve;
class Rigidbody2D;
class SpriteRenderer;
class Transform;

// Scene files store these as numbers, in this order.
enum class GravityType { Up = 0, Down = 1, Left = 2, Right = 3 };
enum class BlockMaterial { Metal = 0, Plastic = 1, Wood = 2 };
// The block's colour; only the drawing depends on it.
enum class BlockType {
  Default = 0,
  BrownWood = 1,
  Yellow = 2,
  Orange = 3,
  BlueBery = 4,
  Green = 5,
  Lavender = 6,
  Red = 7,
  Grass = 8,
  Brown = 9,
  Wood = 10
};
// The curve a path mover follows through its way points.
enum class PathType { Linear = 0, CatmullRom = 1 };

// Acceleration of each direction of a block's own gravity.
Vec2 GravityOf(GravityType type);

// A loose physics block. Under the engine's gravity by default; with any other direction the
// body's gravity scale goes to 0 and the block pulls itself that way, its texture scrolling to
// show it flying. Water sets drag and gravity scale by material; a launch velocity applies once.
class Block final : public Component {
 public:
  // Named apart from the scene format's own "type" key.
  BlockType blockType = BlockType::Default;
  bool isEffectByCustomGravity = false;
  GravityType gravityType = GravityType::Down;
  Rigidbody2D* rb2d = nullptr;
  Vec3 newGravity;
  BlockMaterial material = BlockMaterial::Plastic;
  Vec3 initVelocity;
  float initAngularVelocity = 0;
  Vec2 scrollVel;
  float scrollSpeed = 0.1f;
  // The drawing whose texture scrolls while the block flies.
  SpriteRenderer* flyMat = nullptr;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnTriggerEnter2D(Collider2D* other) override;
  void OnTriggerExit2D(Collider2D* other) override;

  void SetRigidbody(Rigidbody2D* rb) { rb2d = rb; }
  Rigidbody2D* GetRigidbody() const { return rb2d; }
  void Wake();
  void Destroy() { DelayDeactive(0.1f); }
  void DelayDeactive(float delay);
  void Deactive();
  void Active();
  void Watered();
  void ExitWater();

 private:
  bool waitingForTime_ = false;
};

// Plays the object-on-object knock when its object meets a block or the ground.
class BlockController final : public Component {
 public:
  void OnCollisionEnter2D(const Collision2D& collision) override;
};

// What MoveablePlatform and TouchMove share: a closed path from the object's start through the
// children of `wayPointHolder`, walked at `speed` units a second. Way points are taken in world
// space, so a holder may sit anywhere in the map.
class PathMover : public Component {
 public:
  Rigidbody2D* rb = nullptr;
  std::vector<Vec3> wayPoints;
  GameObject* wayPointHolder = nullptr;
  float speed = 3;
  GameObject* carriedObject = nullptr;
  PathType pathType = PathType::CatmullRom;
  // Seconds per lap.
  float time = 0;
  Vec2 carriedObjOffset;
  bool init = false;
  bool canMove = false;
  Vec3 lastPos;
  // Where the path has the body now; the body follows it each physics step.
  Vec3 target;
  // Seconds along the path since it started.
  float elapsed = 0;

  void Fields(FieldVisitor& v) override;
  // Prepares the way points from the object's present position.
  void PreparePath();
  // The point of the path `seconds` after the start.
  Vec3 PathPoint(float seconds) const;

 protected:
  // Advances the path by one physics step and moves the body (or the object) there.
  void FollowPath(float dt);
  void PlaceCarried();

 private:
  std::shared_ptr<const PathCurve> curve_;
};

// A platform that travels its closed path for ever, from the first moment the game runs at
// normal speed, optionally turning to face the way it goes.
class MoveablePlatform final : public PathMover {
 public:
  bool canRotate = false;
  Vec3 rotation;
  int count = 0;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void Active();
  void Stop();

 private:
  bool waking_ = false;
};

// A path mover that stands still until a ball hits it, then moves for speed × con × 0.5 seconds
// and stays fixed where it stopped. It starts only once.
class TouchMove final : public PathMover {
 public:
  float con = 1;
  bool isTouchBall = false;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;
  void OnDisable() override;
  void Active();
  void Stop();

 private:
  float stopIn_ = -1;
};

// Walks from point to point of `poss` at `speed`, in a loop or back and forth.
class MoveTrackingPoint final : public Component {
 public:
  Transform* trans = nullptr;
  std::vector<GameObject*> poss;
  float speed = 1.5f;
  float archorRadius = 0.1f;
  int curretPosIndex = 0;
  bool loop = true;
  bool dir = true;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
};

}  // namespace tellomi
