/*
 * Moves the loose blocks and the path-driven objects of a level. A block sets up its launch, its
 * own gravity and a wait for frozen time in Start, then pushes itself in FixedUpdate, while water
 * triggers change its drag and gravity scale. The path movers share one routine that must run in
 * order: PreparePath builds the curve from the present position, FollowPath advances `elapsed` and
 * writes `target`, and PlaceCarried puts the load by that `target`. A tracking point walks by
 * itself in Update, without a body or curve.
 */
#include "objects/block.h"

#include <cmath>

#include "objects/object_tags.h"
#include "platform/core/log.h"
#include "platform/geometry/path.h"
#include "platform/graphics/renderers.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "presentation/sound_manager.h"
#include "progress/pref_keys.h"
#include "progress/pref_values.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Block);
TELLOMI_REGISTER_COMPONENT(BlockController);
TELLOMI_REGISTER_COMPONENT(MoveablePlatform);
TELLOMI_REGISTER_COMPONENT(TouchMove);
TELLOMI_REGISTER_COMPONENT(MoveTrackingPoint);

namespace {
constexpr float kG = 9.81f;

// The comparison is exact, so a scale of 0.5 counts as neither frozen (0) nor normal speed (1).
bool TimeScaleIs(Component& c, float s) { return c.GetScene().GetClock().TimeScale() == s; }
}  // namespace

Vec2 GravityOf(GravityType type) {
  switch (type) {
    case GravityType::Up: return {0, kG};
    case GravityType::Down: return {0, -kG};
    case GravityType::Left: return {-kG, 0};
    case GravityType::Right: return {kG, 0};
  }
  return {0, -kG};
}

// --- Block -----------------------------------------------------------------------------------

void Block::Fields(FieldVisitor& v) {
  v("blockType", blockType);
  v("isEffectByCustomGravity", isEffectByCustomGravity);
  v("gravityType", gravityType);
  v("rb2d", rb2d);
  v("newGravity", newGravity);
  v("material", material);
  v("initVelocity", initVelocity);
  v("initAngularVelocity", initAngularVelocity);
  v("scrollVel", scrollVel);
  v("scrollSpeed", scrollSpeed);
  v("flyMat", flyMat);
}

void Block::Awake() {
  if (!flyMat) flyMat = GetComponent<SpriteRenderer>();
}

void Block::Start() {
  if (!rb2d) rb2d = GetComponent<Rigidbody2D>();
  if (rb2d && (initVelocity.x != 0 || initVelocity.y != 0 || initVelocity.z != 0)) {
    rb2d->SetVelocity(initVelocity.xy());
    rb2d->SetAngularVelocity(initAngularVelocity);
    // A launch happens once: a restarted component does not throw the block again.
    initVelocity = {};
    initAngularVelocity = 0;
  }
  if (gravityType != GravityType::Down) {
    isEffectByCustomGravity = true;
    newGravity = Vec3{GravityOf(gravityType), 0};
    // The engine's pull is switched off, or it would add to the force that FixedUpdate applies.
    if (rb2d) rb2d->gravityScale = 0;
    const PrefKey seen = KeyOf(PrefId::TutBlock);
    if (ReadInt(seen) == 0) WriteInt(seen, 1);
  }
  if (rb2d && TimeScaleIs(*this, 0)) {
    // Started in a freeze, the body leaves the simulation until Update sees the time scale leave 0
    // and calls Wake.
    rb2d->simulated = false;
    waitingForTime_ = true;
  }
}

void Block::Update() {
  if (waitingForTime_ && !TimeScaleIs(*this, 0)) Wake();
}

void Block::Wake() {
  waitingForTime_ = false;
  if (rb2d) rb2d->simulated = true;
}

void Block::FixedUpdate() {
  if (!rb2d || !rb2d->simulated || !isEffectByCustomGravity) return;
  const float mass = rb2d->mass > 0 ? rb2d->mass : 1;
  // Force is acceleration times mass, so heavy and light blocks speed up alike: mass 2 pulled left
  // gets (-19.62, 0). A mass of 0 or less counts as 1.
  rb2d->AddForce(newGravity.xy() * mass);
  // The offset is computed from the clock, not added up: at 5 seconds with speed 0.1 it is -0.5.
  scrollVel.y = -static_cast<float>(GetScene().GetClock().Time()) * scrollSpeed;
  if (flyMat) flyMat->textureOffset = scrollVel;
}

void Block::OnTriggerEnter2D(Collider2D* other) {
  if (other && other->Object().CompareTag(tags::kUnderwater)) Watered();
}

void Block::OnTriggerExit2D(Collider2D* other) {
  if (other && other->Object().CompareTag(tags::kUnderwater)) ExitWater();
}

void Block::Watered() {
  if (!rb2d) return;
  // The gravity scale decides what the engine's pull does in water: at 1 metal sinks, at 0 plastic
  // is not pulled, at -1 wood rises.
  switch (material) {
    case BlockMaterial::Metal:
      rb2d->linearDrag = 4;
      rb2d->gravityScale = 1;
      break;
    case BlockMaterial::Plastic:
      rb2d->linearDrag = 3;
      rb2d->gravityScale = 0;
      break;
    case BlockMaterial::Wood:
      rb2d->linearDrag = 3;
      rb2d->gravityScale = -1;
      break;
  }
  rb2d->angularDrag = 0.1f;
}

void Block::ExitWater() {
  if (!rb2d) return;
  // The gravity scale stays as the water set it.
  rb2d->linearDrag = 0;
  rb2d->angularDrag = 0.05f;
}

void Block::DelayDeactive(float delay) {
  Invoke("Deactive", delay, [this] { Deactive(); });
}

void Block::Deactive() { Object().SetActive(false); }
void Block::Active() { Object().SetActive(true); }

// --- BlockController -------------------------------------------------------------------------

void BlockController::OnCollisionEnter2D(const Collision2D& collision) {
  const GameObject* other = collision.gameObject;
  if (!other || !(other->CompareTag(tags::kBlock) || other->CompareTag(tags::kGround))) return;
  if (SoundManager* sound = SoundManager::Instance()) sound->ObjVObj();
}

// --- PathMover -------------------------------------------------------------------------------

void PathMover::Fields(FieldVisitor& v) {
  v("rb", rb);
  v("wayPoints", wayPoints);
  v("wayPointHolder", wayPointHolder);
  v("speed", speed);
  v("carriedObject", carriedObject);
  v("pathType", pathType);
  v("time", time);
  v("carriedObjOffset", carriedObjOffset);
  v("init", init);
  v("canMove", canMove);
  v("lastPos", lastPos);
  v("target", target);
  v("elapsed", elapsed);
}

// Restarts the path from wherever the object stands now. Without a holder the existing way points
// and curve stay as they are.
void PathMover::PreparePath() {
  target = GetTransform().Position();
  elapsed = 0;
  // Start minus load: a platform at (5, 2) with its load at (5, 3) gives (0, -1), which
  // PlaceCarried subtracts to keep the load one unit above.
  if (carriedObject) carriedObjOffset = target.xy() - carriedObject->GetTransform().Position2D();
  if (!wayPointHolder) return;
  wayPoints.clear();
  wayPoints.push_back(target);
  for (GameObject* p : wayPointHolder->Children()) {
    const Vec2 w = p->GetTransform().Position2D();
    wayPoints.push_back({w, target.z});
  }
  float length = 0;
  for (size_t i = 1; i < wayPoints.size(); ++i)
    length += Vec2::Distance(wayPoints[i - 1].xy(), wayPoints[i].xy());
  // `length` adds the straight gaps between neighbouring points, without the closing one back to
  // the start: gaps of 3 and 4 at speed 3.5 give 2 seconds. A speed of 0 or less gives 0, which
  // PathPoint reads as standing still.
  time = speed > 0 ? length / speed : 0;
  init = true;
  if (wayPoints.size() >= 2)
    curve_ = std::make_shared<const PathCurve>(wayPoints, /*closed=*/true,
                                               pathType == PathType::CatmullRom);
  // A far-off x lets the direction of the first leg decide MoveablePlatform's first facing test:
  // with 1000 the target lies to the left, so the object counts as moving left.
  lastPos = wayPoints.size() > 1 && wayPoints[0].x > wayPoints[1].x ? Vec3{1000, 0, 0}
                                                                   : Vec3{-1000, 0, 0};
}

Vec3 PathMover::PathPoint(float seconds) const {
  if (!curve_ || time <= 0) return wayPoints.empty() ? target : wayPoints[0];
  // A lap is the closed curve back to the start, walked evenly by its arc length.
  return curve_->PointAt(std::fmod(seconds / time, 1.0f));
}

void PathMover::FollowPath(float dt) {
  elapsed += dt;
  if (time > 0) elapsed = std::fmod(elapsed, time);
  target = PathPoint(elapsed);
  if (rb) {
    // The body gets there in the physics step, so its Transform may still show the old place;
    // PlaceCarried reads `target` instead.
    rb->MovePosition(target.xy());
    rb->SetVelocity({});
  } else {
    GetTransform().SetPosition(target);
  }
}

void PathMover::PlaceCarried() {
  if (!carriedObject) return;
  // The body reaches the path's point in this step; the load goes there with it.
  const Vec2 at = target.xy() - carriedObjOffset;
  Transform& t = carriedObject->GetTransform();
  t.SetPosition({at, t.Position().z});
}

// --- MoveablePlatform ------------------------------------------------------------------------

void MoveablePlatform::Fields(FieldVisitor& v) {
  PathMover::Fields(v);
  v("canRotate", canRotate);
  v("rotation", rotation);
  v("count", count);
}

void MoveablePlatform::Start() {
  if (!rb) rb = GetComponent<Rigidbody2D>();
  Active();
}

// Arms the platform without moving it; FixedUpdate sets `canMove` once the time scale is 1.
void MoveablePlatform::Active() {
  PreparePath();
  canMove = false;
  waking_ = true;
}

void MoveablePlatform::Stop() { SetEnabled(false); }

// Both flags are cleared, so enabling the component again does not resume the motion; Active has
// to arm it.
void MoveablePlatform::OnDisable() {
  canMove = false;
  waking_ = false;
}

void MoveablePlatform::FixedUpdate() {
  // The path starts on the first step the game runs at normal speed (not in a freeze or pause).
  if (waking_ && TimeScaleIs(*this, 1)) {
    waking_ = false;
    canMove = true;
  }
  if (!canMove) return;
  FollowPath(GetScene().GetClock().FixedDeltaTime());
  // Every fourth step compares x with that of the last update: going left gives 0 degrees,
  // otherwise 180.
  if (canRotate && ++count > 3) {
    count = 0;
    rotation.y = target.x < lastPos.x ? 0.0f : 180.0f;
    GetTransform().SetLocalEulerAngles(rotation);
    lastPos = target;
  }
  PlaceCarried();
}

// --- TouchMove -------------------------------------------------------------------------------

void TouchMove::Fields(FieldVisitor& v) {
  PathMover::Fields(v);
  v("con", con);
  v("isTouchBall", isTouchBall);
}

void TouchMove::Start() {
  if (!rb) rb = GetComponent<Rigidbody2D>();
}

void TouchMove::OnCollisionEnter2D(const Collision2D& collision) {
  if (isTouchBall || !collision.gameObject || !collision.gameObject->CompareTag(tags::kBall))
    return;
  // Active clears `canMove`, so the flag has to be set after it.
  Active();
  isTouchBall = true;
  // Hit while the game runs at normal speed: it moves from the hit on; otherwise it stands.
  canMove = TimeScaleIs(*this, 1);
}

void TouchMove::Active() {
  PreparePath();
  canMove = false;
  // With speed 3 and con 1 it runs for 1.5 seconds. A negative `stopIn_` means no countdown.
  stopIn_ = speed * con * 0.5f;
}

void TouchMove::Stop() { SetEnabled(false); }

void TouchMove::OnDisable() { canMove = false; }

void TouchMove::FixedUpdate() {
  const float dt = GetScene().GetClock().FixedDeltaTime();
  // The countdown runs whether or not the object moves. On the step it drops below 0 the motion
  // ends before FollowPath, and the body turns kinematic so that pushes no longer shift it.
  if (stopIn_ >= 0) {
    stopIn_ -= dt;
    if (stopIn_ < 0) {
      canMove = false;
      if (rb) {
        rb->SetVelocity({});
        rb->SetBodyType(RigidbodyType2D::Kinematic);
      }
    }
  }
  if (!canMove) return;
  FollowPath(dt);
  PlaceCarried();
}

// --- MoveTrackingPoint -----------------------------------------------------------------------

void MoveTrackingPoint::Fields(FieldVisitor& v) {
  v("poss", poss);
  v("speed", speed);
  v("archorRadius", archorRadius);
  v("curretPosIndex", curretPosIndex);
  v("loop", loop);
  v("dir", dir);
}

void MoveTrackingPoint::Awake() { trans = &GetTransform(); }

void MoveTrackingPoint::Update() {
  const int n = static_cast<int>(poss.size());
  // An empty list, a bad index or an unset point leaves the object where it stands.
  if (n == 0 || curretPosIndex < 0 || curretPosIndex >= n || !poss[curretPosIndex]) return;
  if (!trans) trans = &GetTransform();
  const Vec2 here = trans->Position2D();
  const Vec2 goal = poss[curretPosIndex]->GetTransform().Position2D();
  const float dist = Vec2::Distance(here, goal);
  if (dist > archorRadius) {
    const float step = speed * GetScene().GetClock().DeltaTime();
    // A step that would pass the goal lands on it: a step of 0.5 at distance 0.2 reaches the goal,
    // at distance 2 it covers a quarter of the way.
    const Vec2 next = step >= dist ? goal : here + (goal - here) * (step / dist);
    trans->SetPosition({next, 0});
    return;
  }
  if (loop) {
    curretPosIndex = (curretPosIndex + 1) % n;
  } else if (dir) {
    if (++curretPosIndex >= n) {
      dir = false;
      // With three points the order is 0, 1, 2, 1, 0, 1: index 3 turns back to 1, and so does -1.
      // A single point stays at 0.
      curretPosIndex = n >= 2 ? n - 2 : 0;
    }
  } else if (--curretPosIndex < 0) {
    curretPosIndex = n >= 2 ? 1 : 0;
    dir = true;
  }
}

}  // namespace tellomi
