/*
 * Moves one figure through its run: idling before the rope, sliding along the rope's points, then
 * idling again near where it arrived, or dying on the way. Update picks sliding or idling from
 * isMoving, isWaiting, isStartHuman, wasReach, isDead and canUpdate, so the methods mainly work by
 * changing these flags. SetUp places the figure, Swap gives it a path, Slide follows it, and
 * ReachEndPos reports the arrival before DoGoToAmbulance returns it to idling. KillHuman hands the
 * body to physics and Revive puts it back where it died. A figure met along the way copies a
 * moving one's path through JoinCarrier.
 */
#include "figures/human.h"

#include <cmath>
#include <string>

#include "figures/human_controller.h"
#include "level/game_controller.h"
#include "level/level_generator.h"
#include "level/level_map.h"
#include "objects/object_tags.h"
#include "platform/animation/particles.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/graphics/skeleton_animation.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "presentation/sound_manager.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Human);

namespace {

// Bombs are tagged "Saw" so they can be found by the blast, but they do not cut.
bool CarriesBomb(const GameObject& object) {
  // Components already marked destroyed are passed over, so an object whose bomb is gone cuts like
  // any other saw.
  for (const auto& c : object.Components())
    if (!c->IsDestroyed() && ComponentTypeName(*c) == "Bomb") return true;
  return false;
}

// The map that counts rescues: a challenge run reports to the map the loader selected (the
// hardest or the timed map), a normal run to the level controller's map.
LevelMap* ArrivalMap(bool challenge) {
  // Either lookup can give null, for instance when the loader or controller does not exist;
  // ReachEndPos then skips the count.
  if (challenge) {
    const LevelGenerator* loader = LevelGenerator::Instance();
    return loader ? loader->selectedLevelMap : nullptr;
  }
  const GameController* level = GameController::Instance();
  return level ? level->levelMap : nullptr;
}

// Takes no challenge flag: deaths go to the level controller's map in both kinds of run.
LevelMap* DeathMap() {
  const GameController* level = GameController::Instance();
  return level ? level->levelMap : nullptr;
}

}  // namespace

// trans is not visited; Awake and the set-up methods find it again from the object.
void Human::Fields(FieldVisitor& v) {
  v("angle", angle);
  v("offset", offset);
  v("jumpVector", jumpVector);
  v("active", active);
  v("rigi", rigi);
  v("deadSFXs", deadSFXs);
  v("currentPos", currentPos);
  v("isMoving", isMoving);
  v("isDead", isDead);
  v("isWaiting", isWaiting);
  v("isWaitingForOther", isWaitingForOther);
  v("isStartHuman", isStartHuman);
  v("wasReach", wasReach);
  v("canUpdate", canUpdate);
  v("points", points);
  v("groundLevelPos", groundLevelPos);
  v("jumpDelay", jumpDelay);
  v("jumpPower", jumpPower);
  v("speedIdle", speedIdle);
  v("ani", ani);
  v("ps", ps);
  v("isStartRight", isStartRight);
  v("isEndRight", isEndRight);
  v("isChallenge", isChallenge);
  v("canGoToAmbulance", canGoToAmbulance);
  v("skinID", skinID);
  v("positions", positions);
  v("currentPoint", currentPoint);
  v("dir", dir);
  v("timer", timer);
  v("rescueCount", rescueCount);
  v("lastPosition", lastPosition);
}

bool Human::Call(std::string_view method, const MessageArg& arg) {
  // JoinCarrier's Invoke uses this same string, so the two must be changed together.
  if (method == "DelaySlideRope") return arg.probe || (DelaySlideRope(), true);
  if (method == "KillHuman") return arg.probe || (KillHuman(), true);
  if (method == "Revive") return arg.probe || (Revive(), true);
  if (method == "GetReady") return arg.probe || (GetReady(), true);
  return Component::Call(method, arg);
}

void Human::Awake() {
  trans = &GetTransform();
  if (!rigi) rigi = GetComponent<Rigidbody2D>();
  if (!ani) ani = GetComponent<SkeletonAnimation>();
  if (isStartHuman) {
    canUpdate = true;
    return;
  }
  // A figure along the way wears the crowd's skin and stands still until picked up.
  const HumanController* crowd = HumanController::Instance();
  // The -1 makes SetSkin draw a random variant. Without a crowd controller the figure keeps its
  // own skinID.
  SetSkin(crowd ? crowd->skinID : skinID, -1);
  canUpdate = false;
}

void Human::OnDestroy() {
  // Figures picked up along the way go with their level's working copy; the crowd must not
  // keep asking them.
  if (HumanController* crowd = HumanController::Instance()) crowd->Forget(this);
}

// Sliding figures share the crowd's speed, with the default standing in when there is no
// controller.
float Human::CrowdSpeed() {
  const HumanController* crowd = HumanController::Instance();
  return crowd ? crowd->speed : HumanController::kDefaultSpeed;
}

void Human::PlayAnimation(std::string_view name) {
  if (ani) ani->SetAnimation(0, name, true);
}

// Velocities are cleared as well as gravity, because a body that was falling would otherwise keep
// drifting.
void Human::StopBody() {
  if (!rigi) return;
  rigi->gravityScale = 0;
  rigi->SetBodyType(rigi->bodyType);  // pushes the gravity change into the world now
  rigi->SetVelocity({0, 0});
  rigi->SetAngularVelocity(0);
}

// --- crowd set-up ----------------------------------------------------------------------------

void Human::OnStart() {
  // Leaves the figure hidden and neither moving nor waiting, so Update has nothing to do until
  // SetUp or Swap changes that.
  wasReach = isMoving = isDead = false;
  isStartHuman = true;
  isWaiting = false;
  trans = &GetTransform();
  if (!rigi) rigi = GetComponent<Rigidbody2D>();
  if (!ani) ani = GetComponent<SkeletonAnimation>();
  currentPos = 0;
  if (rigi) {
    rigi->gravityScale = 0;
    rigi->SetBodyType(rigi->bodyType);
  }
  Hide();
}

// Clears what an earlier run may have left: path, flags, timers, rotation and body type. pos is a
// local position, and the idle points are in the same space.
void Human::SetUp(Vec3 pos, bool startRight, bool endRight, bool challenge) {
  if (!trans) trans = &GetTransform();
  isStartRight = startRight;
  isEndRight = endRight;
  isChallenge = challenge;
  groundLevelPos = {0, 0, 0};
  positions.clear();

  Random& rnd = GameRandom();
  // The idle stretch leans to the left for startRight and to the right otherwise. Either way its
  // ends lie between 1.5 and 2.25 units apart.
  const float left = startRight ? rnd.Range(-1.35f, -1.0f) : rnd.Range(-0.9f, -0.5f);
  const float right = startRight ? rnd.Range(0.5f, 0.9f) : rnd.Range(1.0f, 1.35f);
  // An even chance decides which end the figure walks to first.
  if (rnd.Value() < 0.5f) {
    points = {{left, 0, 0}, {right, 0, 0}};
    dir = 1;
  } else {
    points = {{right, 0, 0}, {left, 0, 0}};
    dir = -1;
  }

  // This is the share of the remaining distance covered in each frame, not a speed per second:
  // 0.01 closes one hundredth of the gap.
  speedIdle = rnd.Range(0.01f, 0.02f);
  rescueCount = 0;
  jumpPower = rnd.Range(15.0f, 25.0f);
  // Seconds until the first hop, drawn for each figure so that a crowd set up together does not
  // hop in step.
  jumpDelay = rnd.Range(0.0f, 4.0f);
  currentPoint = 0;
  timer = 0;
  jumpVector = {pos.x, 0, jumpVector.z};

  isWaiting = true;
  isWaitingForOther = false;
  canUpdate = true;
  isStartHuman = true;
  canGoToAmbulance = true;
  wasReach = isMoving = isDead = false;
  currentPos = 0;

  if (rigi) {
    // A figure killed in an earlier run is still a free body; in the house it must not be
    // shoved by blasts or effectors while it waits.
    rigi->bodyType = RigidbodyType2D::Kinematic;
    // Also passes the kinematic type set above to the body, since StopBody hands bodyType to
    // SetBodyType.
    StopBody();
  }
  trans->SetLocalEulerAngles({0, 0, 0});
  trans->SetLocalPosition(pos);

  Show();
  PlayAnimation("scare");
  if (ani) ani->sortingOrder = kDrawOrder;
  // Ends a DoGoToAmbulance still waiting from an earlier arrival, which would otherwise move the
  // figure out of its new place.
  StopAllSequences();
}

void Human::Show() {
  Object().SetActive(true);
  active = true;
}

void Human::Hide() {
  Object().SetActive(false);
  active = false;
}

void Human::SetSkin(int id, int index) {
  // The upper bound is exclusive, hence the + 1: variants run from 1 to kSkinVariants. Skin 3 with
  // variant 2 is named "3_2".
  if (index == -1) index = GameRandom().Range(1, HumanController::kSkinVariants + 1);
  skinID = id;
  if (!ani) ani = GetComponent<SkeletonAnimation>();
  if (ani) ani->SetSkin(std::to_string(id) + "_" + std::to_string(index));
  PlayAnimation("scare");
}

// Meets the waiting conditions of the idle branch in Update; isMoving is not touched, and sliding
// takes precedence there.
void Human::GetReady() {
  isWaiting = true;
  isWaitingForOther = false;
  wasReach = false;
}

// --- the rope --------------------------------------------------------------------------------

void Human::Swap(const std::vector<Vec2>& path) {
  // A figure on the rope keeps its path, and one that has just arrived is refused until
  // DoGoToAmbulance clears wasReach.
  if (isMoving || wasReach) return;
  positions = path;
  currentPos = 0;
  if (!trans) trans = &GetTransform();
  // An empty path leaves the figure in place, and the next Slide counts it as arrived at once.
  if (!positions.empty()) trans->SetPosition(Vec3{positions[0], 0});
  wasReach = false;
  isWaiting = false;
  isMoving = true;
  isDead = false;
  PlayAnimation("rope");
}

void Human::Update() {
  if (isDead || !canUpdate) return;
  const float dt = GetScene().GetClock().DeltaTime();
  if (isMoving) {
    Slide(dt);
  } else if (isWaiting && isStartHuman && !wasReach) {
    Wait(dt);
  }
}

void Human::Slide(float dt) {
  const int count = static_cast<int>(positions.size());
  if (currentPos < count) {
    // Exactly speed * dt along the rope each frame: a point reached part-way through the step
    // passes the rest of the step on to the next piece.
    float left = CrowdSpeed() * dt;
    Vec2 at = trans->Position2D();
    while (currentPos < count) {
      const Vec2 target = positions[currentPos] + offset;
      // With 0.5 left and the next points 0.2 and then 0.6 away, the first is reached, 0.3
      // remains, and the figure stops halfway to the second. Points that coincide cost nothing.
      const float d = Vec2::Distance(at, target);
      if (d > left) {
        at = Vec2::MoveTowards(at, target, left);
        break;
      }
      at = target;
      left -= d;
      ++currentPos;
    }
    trans->SetPosition(Vec3{at, 0});
  }
  // Outside the block above, so that an empty path or one already used up also ends in an arrival.
  if (currentPos >= count) {
    isMoving = false;
    ReachEndPos();
  }
}

void Human::Wait(float dt) {
  // Idling alternates between two phases: walking until timer reaches jumpDelay, then one hop,
  // which resets the timer.
  if (timer < jumpDelay) {
    timer += dt;
    const int last = static_cast<int>(points.size()) - 1;
    // With no points, last is -1 and the figure stands still, but the timer has already advanced,
    // so it still hops.
    if (currentPoint < 0 || currentPoint > last) return;
    const Vec3 goal = points[currentPoint];
    const Vec3 at = Vec3::Lerp(trans->LocalPosition(), goal, speedIdle);
    trans->SetLocalPosition(at);
    // Each Lerp covers only part of the gap, so being near enough has to count as reaching the
    // point.
    if (Vec2::Distance(at.xy(), goal.xy()) > kReachedIdlePoint) return;
    // With two points, both directions alternate between them: dir 1 steps from 1 to 2 and wraps
    // to 0, dir -1 steps from 0 to -1 and wraps to 1. Each wrap draws a new walking pace.
    currentPoint += dir;
    if (currentPoint > last) {
      currentPoint = 0;
      dir = 1;
      speedIdle = GameRandom().Range(0.01f, 0.02f);
    } else if (currentPoint < 0) {
      currentPoint = last;
      dir = -1;
      speedIdle = GameRandom().Range(0.01f, 0.02f);
    }
    return;
  }
  // A hop: the height set in a frame is the one computed in the frame before.
  jumpVector.x = trans->LocalPosition().x;
  trans->SetLocalPosition(jumpVector);
  // A hop advances by a fixed angle per frame, so jumpPower sets its length and not its height: at
  // 20 it takes about 20 frames, while the peak stays at kHopHeight.
  if (angle < kPi) {
    angle += kPi / jumpPower;
    jumpVector.y = groundLevelPos.y + std::sin(angle) * kHopHeight;
  } else {
    angle = 0;
    jumpPower = GameRandom().Range(15.0f, 25.0f);
    jumpDelay = GameRandom().Range(0.4f, 3.0f);
    timer = 0;
  }
}

// --- arrival ---------------------------------------------------------------------------------

void Human::ReachEndPos() {
  // Keeps one arrival from being counted twice. While wasReach is set, Swap, Revive and the idle
  // branch of Update also leave the figure alone.
  if (wasReach) return;
  wasReach = true;
  isWaitingForOther = true;
  if (HumanController* crowd = HumanController::Instance()) crowd->PlayTingSFX();
  LevelMap* map = ArrivalMap(isChallenge);
  if (map) map->AddPeople();
  // In a challenge the figure keeps its rope animation until DoGoToAmbulance changes it.
  if (!isChallenge) PlayAnimation("jump");
  StartSequence(DoGoToAmbulance());
}

Sequence Human::DoGoToAmbulance() {
  co_await WaitSeconds{kSettleDelay};
  Random& rnd = GameRandom();
  const Vec3 p = trans->LocalPosition() - Vec3{0, kSettleDrop, 0};
  // Hops are measured from this height, so it must follow the lowered position; otherwise the
  // figure would hop around its old ground level.
  groundLevelPos.y = p.y;
  float nearX = 0;
  float farX = 0;
  // The new idle stretch begins near the arrival point and runs right for isEndRight when
  // canGoToAmbulance is set, otherwise left. From x = 3, offsets of 0.1 and 1.1 give points at 3.1
  // and 4.1.
  if (canGoToAmbulance && isEndRight) {
    nearX = rnd.Range(0.0f, 0.2f);
    farX = rnd.Range(1.0f, 1.2f);
  } else {
    nearX = rnd.Range(-0.2f, 0.0f);
    farX = rnd.Range(-1.2f, -1.0f);
  }
  if (rnd.Value() >= 0.5f) {
    dir = -1;
    points = {{p.x + farX, p.y, 0}, {p.x + nearX, p.y, 0}};
  } else {
    dir = 1;
    points = {{p.x + nearX, p.y, 0}, {p.x + farX, p.y, 0}};
  }
  speedIdle = rnd.Range(0.01f, 0.02f);
  rescueCount = 0;
  jumpPower = rnd.Range(15.0f, 25.0f);
  jumpDelay = rnd.Range(0.0f, 4.0f);
  currentPoint = 0;
  timer = 0;
  jumpVector.x = p.x;
  jumpVector.y = p.y;
  currentPos = 0;

  // Clearing wasReach together with setting isWaiting is what lets Update idle the figure again.
  wasReach = false;
  isDead = false;
  isWaiting = true;
  StopBody();
  trans->SetLocalEulerAngles({0, 0, 0});
  trans->SetLocalPosition(p);

  Show();
  PlayAnimation("scare");
  if (ani) ani->sortingOrder = kDrawOrder;
  isMoving = false;
  isStartHuman = true;
  // Kept last because it stops this sequence along with the others, so no further wait should
  // follow it.
  StopAllSequences();
}

// --- death -----------------------------------------------------------------------------------

void Human::KillHuman() {
  LogDebug("KILLED: {}", Object().Name());
  // Nothing but the log line above happens for a figure that cannot die: no effect, no sound and
  // no change to the count.
  if (!CanDie()) return;
  if (!trans) trans = &GetTransform();
  if (ps) ps->Play();
  // Taken before physics moves the body, since Revive returns the figure to this spot.
  lastPosition = trans->Position();
  if (!deadSFXs.empty())
    if (SoundManager* sound = SoundManager::Instance()) {
      const int pick = GameRandom().Range(0, static_cast<int>(deadSFXs.size()));
      sound->PlaySFX(deadSFXs[static_cast<size_t>(pick)], 0.7f);
    }
  isMoving = false;
  isDead = true;
  if (rigi) {
    rigi->gravityScale = 1;
    rigi->SetBodyType(RigidbodyType2D::Dynamic);
    // Cleared first, so that the random impulse alone decides how the fall begins.
    rigi->SetVelocity({0, 0});
    rigi->SetAngularVelocity(0);
    Random& rnd = GameRandom();
    const Vec2 push = rnd.InsideUnitCircle() * kDeathImpulse;
    // The push lands up to a third of a unit away from the figure's position, so it can set the
    // body spinning as well as throw it.
    const Vec2 at = trans->Position2D() + rnd.InsideUnitCircle() / 3.0f;
    rigi->AddForceAtPosition(push, at, ForceMode2D::Impulse);
  }
  if (LevelMap* map = DeathMap()) map->RemovePeople();
}

// positions and currentPos are untouched by death, so Slide carries on towards the same rope
// point. A figure marked as arrived is left alone.
void Human::Revive() {
  if (wasReach) return;
  wasReach = false;
  isWaiting = false;
  isMoving = true;
  isDead = false;
  if (!trans) trans = &GetTransform();
  if (rigi) {
    StopBody();
    // Both the body and the transform are put back, so that the two agree on the position when
    // physics next runs.
    rigi->SetPosition(lastPosition.xy());
    rigi->SetRotation(0);
  }
  trans->SetPosition(lastPosition);
  trans->SetRotationZ(0);
}

// --- contacts --------------------------------------------------------------------------------

void Human::OnTriggerEnter2D(Collider2D* other) {
  if (!other) return;
  GameObject& object = other->Object();
  if (object.CompareTag(tags::kSaw)) {
    if (!CarriesBomb(object)) KillHuman();
    return;
  }
  if (!object.CompareTag(tags::kHuman)) return;
  // Only a figure still standing along the way can be picked up. JoinCarrier sets isStartHuman, so
  // a second contact does not join it again.
  if (isStartHuman || wasReach || isMoving || isDead) return;
  Human* carrier = object.GetComponent<Human>();
  if (carrier && carrier != this && carrier->isMoving) JoinCarrier(*carrier);
}

void Human::JoinCarrier(Human& carrier) {
  // The crowd's start-up state, without hiding and showing again inside a physics report.
  wasReach = isMoving = isDead = false;
  isStartHuman = true;
  isWaiting = false;
  currentPos = 0;
  trans = &GetTransform();
  if (rigi) {
    rigi->gravityScale = 0;
    rigi->SetBodyType(rigi->bodyType);
  }
  Show();

  // Path and progress are copied together: currentPos is an index into positions, and the figure
  // must head for the same next point as its carrier.
  positions = carrier.positions;
  currentPoint = carrier.currentPoint;
  currentPos = carrier.currentPos;
  trans->SetPosition(carrier.GetTransform().Position());
  isMoving = true;
  isEndRight = carrier.isEndRight;
  isStartRight = carrier.isStartRight;
  isChallenge = carrier.isChallenge;
  canGoToAmbulance = carrier.canGoToAmbulance;
  trans->SetRotationZ(0);
  isWaitingForOther = false;
  PlayAnimation("rope");

  // OnDestroy calls Forget on the same controller, which keeps the crowd from holding on to a
  // destroyed figure.
  if (HumanController* crowd = HumanController::Instance()) crowd->wayHumen.push_back(this);
  // Holds the figure still although isMoving is already true, because Update returns early until
  // this flag is set again.
  canUpdate = false;
  const int k = carrier.rescueCount;
  carrier.rescueCount = k + 1;
  // Each pick-up by the same carrier waits one step longer, which spaces the figures out behind
  // it: the first waits 2 steps, the second 3.
  Invoke("DelaySlideRope", static_cast<float>(k + 2) * kPickUpDelayStep);
}

}  // namespace tellomi
