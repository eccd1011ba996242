/*
 * Runs a rope that the player drags from a fixed anchor round circular pegs to a rescue zone. The
 * path in positions is the anchor, two points for each bend, then the head, while nodes holds one
 * entry per bend; the two must grow and shrink together. A press starts the drag, each fixed step
 * moves the head, undoes and adds bends and rebuilds the collider of the last piece, and a release
 * either connects the rope or leaves it lying. Only that last piece has a collider, since the
 * earlier ones lie still between pegs.
 */
#include "rope/rope_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/graphics/renderers.h"
#include "platform/input/input.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/view/camera.h"
#include "presentation/sound_manager.h"
#include "rope/rope_geometry.h"
#include "rope/rope_listener.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(RopeController);
TELLOMI_REGISTER_COMPONENT(RopeLine);

namespace geo = rope_geometry;

namespace {

// A release at the cap (to float rounding) must not connect.
constexpr float kLengthSlack = 1e-4f;

Animator* ZoneAnimator(Collider2D* zone) {
  return zone ? zone->Object().GetComponentInParent<Animator>() : nullptr;
}

}  // namespace

// The rope meets only obstacles and the head only the rescue zone. All five layers must be named;
// if one is missing nothing is changed, so the matrix is never left half set.
void ApplyRopeLayerRules() {
  const int rope = NameToLayer("Rope");
  const int head = NameToLayer("RopeHead");
  const int obstacle = NameToLayer("Obstacle");
  const int zone = NameToLayer("RescueZone");
  const int grab = NameToLayer("RopeGrab");
  if (rope < 0 || head < 0 || obstacle < 0 || zone < 0 || grab < 0) {
    LogWarn(
        "rope: layers Rope/RopeHead/Obstacle/RescueZone/RopeGrab are not all named; matrix "
        "unchanged");
    return;
  }
  for (int l = 0; l < kLayerCount; ++l) {
    Physics2D::SetLayerCollision(rope, l, l == obstacle);
    Physics2D::SetLayerCollision(head, l, l == zone);
    // The finger's grab area only catches presses.
    Physics2D::SetLayerCollision(grab, l, false);
  }
}

void RopeController::Fields(FieldVisitor& v) {
  v("mainCam", mainCam);
  v("ropeHead", ropeHead);
  v("ropeLine", ropeLine);
  v("connectedMark", connectedMark);
  v("blockedMark", blockedMark);
  v("ropeCollider", ropeCollider);
  v("ropeRigi", ropeRigi);
  v("positions", positions);
  v("nodes", nodes);
  v("isMoving", isMoving);
  v("atTheEndPos", atTheEndPos);
  v("wasConnected", wasConnected);
  v("headMoveSpeed", headMoveSpeed);
  v("minNodeDistance", minNodeDistance);
  v("minNodeLength", minNodeLength);
  v("offsetCenterDistance", offsetCenterDistance);
  v("offsetUncollisionAngle", offsetUncollisionAngle);
  v("wheelTransform", wheelTransform);
  v("rotateVector", rotateVector);
  v("fastWhooshSFX", fastWhooshSFX);
  v("strapSFX", strapSFX);
  v("strap2SFX", strap2SFX);
  v("unbuckleSFX", unbuckleSFX);
  v("handObj", handObj);
  v("handObj2", handObj2);
  v("idleTimer", idleTimer);
  v("hideTimer", hideTimer);
  v("lastPoint", lastPoint);
  v("canPlaySFX", canPlaySFX);
  v("active", active);
  v("endPosition", endPosition);
  v("wasHeadTrigger", wasHeadTrigger);
  v("isLimitRope", isLimitRope);
  v("maxRopeLength", maxRopeLength);
  v("currentRopeLength", currentRopeLength);
}

bool RopeController::Call(std::string_view method, const MessageArg& arg) {
  // The text must match the name DragStep passes to Invoke. A probe is answered without running
  // the method.
  if (method == "ResetSFX") {
    if (arg.probe) return true;
    ResetSFX();
    return true;
  }
  return Component::Call(method, arg);
}

void RopeController::Awake() {
  if (!ClaimInstance()) LogWarn("RopeController: a second one was created; the first stays");
}

void RopeController::OnDestroy() {
  ReleaseInstance();
}

bool RopeController::IsHumenMoving() const {
  return listener_ && listener_->IsHumenMoving();
}

void RopeController::OnStart() {
  mainCam = Camera::Main();
  // Build and RebuildCollider move the rope through this body, so it is looked up once from the
  // collider.
  if (ropeCollider) ropeRigi = ropeCollider->attachedRigidbody();
  positions.clear();
  nodes.clear();
  ApplyRopeLayerRules();
}

// --- creation -------------------------------------------------------------------------------

void RopeController::Create(Vec3 startPos, Vec3 /*endPos*/, bool isRight) {
  // The anchor lies 1.2 to the side of the start and the head 0.7 further on: from x = 0 that is
  // 1.2 and 1.9 to the right, or -1.2 and -1.9 to the left.
  const Vec3 s = startPos + Vec3{isRight ? 1.2f : -1.2f, -0.09f, -1};
  const float d = isRight ? 0.7f : -0.7f;
  Build(s, d, {d, 0}, s.z);
}

void RopeController::Create() {
  // The next rope starts where the last one connected, with a collider of no length until the
  // first rebuild.
  Build(endPosition, 0.7f, {0, 0}, endPosition.z - 1);
}

// Resets the path to anchor and head with no bends, then brings collider, head, line, body and
// reel into agreement with it.
void RopeController::Build(Vec3 s, float d, Vec2 colliderEnd, float headZ) {
  isMoving = atTheEndPos = wasConnected = false;
  nodes.clear();
  positions = {s.xy(), {s.x + d, s.y}};
  if (ropeCollider) {
    // Collider points are relative to the rope's body, which sits on the anchor, so the first is
    // the origin.
    const Vec2 pts[] = {{0, 0}, colliderEnd};
    ropeCollider->SetPoints(pts);
  }
  PlaceHead({s.x + d, s.y, headZ});
  if (ropeLine) {
    ropeLine->SetPositionCount(2);
    ropeLine->SetPosition(0, Vec3{positions[0], 0});
    // Only the drawn line uses the adjusted end; positions keeps the true head, which lengths and
    // bends are worked out from.
    ropeLine->SetPosition(1, Vec3{geo::DrawnEnd(positions[1], positions[0]), 0});
  }
  if (ropeRigi) {
    ropeRigi->GetTransform().SetPosition(s);
    ropeRigi->SetPosition(s.xy());
    // A turn left over from the last rope would point the fresh collider anywhere.
    ropeRigi->SetRotation(0);
    ropeRigi->freezePositionX = ropeRigi->freezePositionY = true;
  }
  if (wheelTransform) {
    // The reel sits on the anchor; its own depth keeps it drawn over the post.
    Transform& wheel = wheelTransform->GetTransform();
    wheel.SetPosition({s.xy(), wheel.Position().z});
  }
  idleTimer = kNeverTimer;
  hideTimer = 4;
  if (handObj) handObj->SetActive(false);
  if (handObj2) handObj2->SetActive(false);
  // The limited-rope map sets it again after creation.
  isLimitRope = false;
}

// Leaves an empty path. The methods that use the last piece test for at least two positions, so
// they do nothing until the next Build.
void RopeController::Clear() {
  isMoving = atTheEndPos = wasConnected = false;
  positions.clear();
  nodes.clear();
  if (ropeCollider) {
    ropeCollider->SetEnabled(false);
    ropeCollider->SetPoints({});
  }
  if (ropeLine) ropeLine->SetPositionCount(0);
  SetLineColor(kWhite);
}

// --- the drag -------------------------------------------------------------------------------

void RopeController::FixedUpdate() {
  const float dt = GetScene().GetClock().FixedDeltaTime();
  // Once the head has connected, dragging pauses for as long as the listener reports people
  // moving.
  if (isMoving && (!wasConnected || !IsHumenMoving())) DragStep(dt);
  HintStep(dt);
}

// The order matters: move the head, undo bends, sweep for new ones, then store the head and
// rebuild the collider. The sweep starts from the last bend, so bends that no longer hold must be
// gone by then.
void RopeController::DragStep(float dt) {
  if (!ropeHead || positions.size() < 2) return;
  const Vec2 target = PointerTarget();
  // The head covers a share of the remaining distance each step: with a speed of 10 and a step of
  // 0.02 that is a fifth, so it slows as it nears the pointer.
  Vec2 next = Vec2::Lerp(ropeHead->position(), target, headMoveSpeed * dt);

  if (isLimitRope) {
    const float used = GetRopeLength();
    // Only the last piece can change length, so its room is the cap less all earlier pieces. With
    // a cap of 10 and 7 already laid, the head may be 3 from the last bend, and the line turns red
    // from 2.95.
    const float room = maxRopeLength - GetStaticRopeLength();
    const Vec2 p = positions[positions.size() - 2];
    next = geo::CapReach(p, next, room);
    if (Vec2::Distance(next, p) - room >= -0.05f)
      SetLineColor(kRed);
    else
      SetLineColor(wasHeadTrigger ? kGreen : kWhite);
    if (listener_) {
      // The listener gets the length left and its share of the whole: 4 used of 10 gives 6 and
      // 0.6. A cap of zero or less gives a share of 0 instead of a division by zero.
      const float left = maxRopeLength > 0 ? 1 - used / maxRopeLength : 0;
      listener_->SetLength(maxRopeLength - used, left);
    }
  }

  ropeHead->MovePosition(next);
  // The path follows the position the body reports, which need not be the one just asked for.
  const Vec2 h = ropeHead->position();
  const Vec2 previousHead = positions.back();
  // One step can free several pegs. Each successful call removes a node, so the loop ends at the
  // latest when none are left.
  while (UncollisionLasestNode(h)) {
  }
  WrapSweptPegs(previousHead, h);
  // Without a new bend the last entry is still the previous head, so it is set here in either
  // case.
  positions.back() = h;
  SetLineEnd(h);
  SetRopeCollisition();

  const Vec3 now{next, 0};
  const Vec3 moved = now - lastPoint;
  const float speed =
      dt > 0 ? std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z) / dt : 0;
  if (wheelTransform) {
    Transform& wheel = wheelTransform->GetTransform();
    Vec3 e = wheel.LocalEulerAngles() + rotateVector * speed;
    // Kept small so a long session does not eat the float's precision.
    e.z = std::fmod(e.z, 360.0f);
    wheel.SetLocalEulerAngles(e);
  }
  // The flag keeps the whoosh from starting again on each fast step; ResetSFX is due half a second
  // later.
  if (speed > kWhooshSpeed && canPlaySFX) {
    canPlaySFX = false;
    PlaySfx(fastWhooshSFX, 0.8f);
    Invoke("ResetSFX", 0.5f);
  }
  lastPoint = now;
  idleTimer = kNeverTimer;
}

// Two timers take turns: idleTimer runs while the hand is hidden, hideTimer while it shows. A
// connecting release sets them to 5 and 4, so the hand appears after about five seconds and stays
// about four. A press sets hideTimer to 0, which hides a visible hand at the next step.
void RopeController::HintStep(float dt) {
  if (!handObj2) return;
  if (handObj2->ActiveSelf()) {
    if (hideTimer > 0) {
      hideTimer -= dt;
    } else {
      handObj2->SetActive(false);
      idleTimer = kNeverTimer;
      hideTimer = 4;
    }
  } else {
    if (idleTimer > 0) {
      idleTimer -= dt;
    } else {
      handObj2->SetActive(true);
      idleTimer = kNeverTimer;
      hideTimer = 4;
    }
  }
}

// --- the last piece's collider --------------------------------------------------------------

void RopeController::SetRopeCollisition() {
  // This and the method below do the same rebuild, which always turns the body at once.
  RebuildCollider();
}

void RopeController::SetRopeCollisitionImmediateRotate() {
  RebuildCollider();
}

void RopeController::RebuildCollider() {
  if (!ropeCollider || positions.size() < 2) return;
  // Off and on again: an obstacle still touched is reported anew, and the duplicate test of
  // OnRopeCollider absorbs it.
  ropeCollider->SetEnabled(false);
  // The body sits on the last bend and is turned along the piece, so the collider is a straight
  // run on its own x axis. A piece from (1, 1) to (1, 4) becomes a body at (1, 1) pointing up,
  // with its end at (3, 0).
  const Vec2 p = positions[positions.size() - 2];
  const Vec2 q = positions.back();
  const float len = Vec2::Distance(q, p);
  const float angle = geo::PieceAngle(q - p);
  if (ropeRigi) {
    ropeRigi->SetPosition(p);
    // The physics tests contacts before it applies a commanded turn, so a commanded turn would
    // test the new length along the previous step's direction: a head that moves far in one
    // step would poke the piece into pegs the rope never reaches. The piece is turned at once.
    ropeRigi->SetRotation(angle);
  }
  const Vec2 pts[] = {{0, 0}, {len, 0}};
  ropeCollider->SetPoints(pts);
  ropeCollider->SetEnabled(true);
}

// --- wrapping -------------------------------------------------------------------------------

void RopeController::OnRopeCollider(const Collision2D& collision, GameObject* obstance) {
  if (collision.contacts.empty() || !obstance || positions.size() < 2) return;
  // Only the rope's own piece bends the rope; another body touching an obstacle does not.
  if (ropeCollider && collision.collider != ropeCollider && collision.otherCollider != ropeCollider)
    return;
  WrapAt(collision.contacts.front().point, obstance);
}

// Adds a bend round the peg and returns true, or leaves the path alone and returns false when the
// contact repeats the last bend, lies behind it or the obstacle has no circle. Needs at least two
// positions, which both callers check.
bool RopeController::WrapAt(Vec2 pt, GameObject* obstance) {
  if (!nodes.empty()) {
    const NodeInfo& n = nodes.back();
    // The rebuilt collider reports a peg it still touches again; without this test each report
    // would add another bend at the same place.
    if (n.obstance == obstance &&
        geo::IsSameContact(pt, n.collisionPosition, n.linearPos2, minNodeDistance)) {
      LogDebug("Lap diem va cham");
      return false;
    }
    if (geo::IsBehindBend(pt, n.linearPos1, n.linearPos2)) {
      LogDebug("Nguoc huong tai diem va cham");
      return false;
    }
  }
  auto* circle = obstance->GetComponent<CircleCollider2D>();
  if (!circle) return false;

  // The head is taken before the path changes, because its entry at the back is overwritten by the
  // first bend point.
  const Vec2 h = HeadPosition();
  const Vec2 c = ObstacleCentre(obstance);
  const float r = ObstacleRadius(*circle);
  const Vec2 prev = positions[positions.size() - 2];
  const geo::Bend bend = geo::WrapAround(pt, c, r, prev, minNodeLength, offsetCenterDistance);
  if (bend.movedOntoCircle) LogDebug("Collison Inside Circle");

  // The head's entry becomes the first bend point, then the second point and the head follow:
  // anchor, head turns into anchor, bend 1, bend 2, head.
  positions.back() = bend.linearPos1;
  positions.push_back(bend.linearPos2);
  positions.push_back(h);
  nodes.push_back(NodeInfo{obstance, ObstanceTag::Circle, prev, bend.linearPos1, bend.linearPos2,
                           bend.collisionPosition});
  if (ropeLine) {
    const int count = static_cast<int>(positions.size());
    ropeLine->SetPositionCount(count);
    // Earlier points have not moved, so only the three new or changed ones are sent to the line.
    for (int i = count - 3; i < count; ++i) ropeLine->SetPosition(i, Vec3{positions[i], 0});
  }
  SetRopeCollisition();
  return true;
}

float RopeController::ObstacleRadius(const CircleCollider2D& circle) const {
  const Vec3 scale = circle.GetTransform().LossyScale();
  // The radius the physics gives the circle: mirrored or squashed pegs stay round.
  return circle.radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
}

void RopeController::WrapSweptPegs(Vec2 from, Vec2 to) {
  if (from == to || positions.size() < 2) return;
  const int obstacleLayer = NameToLayer("Obstacle");
  if (obstacleLayer < 0) return;
  // The physics sees the last piece only where each step leaves it; a head that moves far in one
  // step carries the piece across pegs it never touches there. Each pass finds the peg the piece
  // met first on its way, bends round it and sweeps on from that moment.
  for (size_t pass = 0; pass < kMaxSweptBendsPerStep; ++pass) {
    const Vec2 pivot = positions[positions.size() - 2];
    // The piece sweeps the triangle of pivot, old head and new head. A circle round its centre
    // reaching the farthest corner covers it all: for (0, 0), (3, 0) and (0, 3) the centre is (1,
    // 1) and the reach about 2.24. This only gathers pegs; FirstSweptContact decides which are
    // met.
    const Vec2 mid = (pivot + from + to) / 3.0f;
    const float reach =
        std::max({Vec2::Distance(mid, pivot), Vec2::Distance(mid, from), Vec2::Distance(mid, to)});
    GameObject* first = nullptr;
    geo::SweptContact hit;
    for (Collider2D* col :
         Physics2D::OverlapCircleAll(GetScene(), mid, reach, 1u << obstacleLayer)) {
      auto* circle = dynamic_cast<CircleCollider2D*>(col);
      if (!circle || circle->isTrigger || col->Object().IsDestroyed()) continue;
      const Vec2 c = circle->GetTransform().TransformPoint(circle->offset);
      const auto contact = geo::FirstSweptContact(pivot, from, to, c, ObstacleRadius(*circle));
      // The smallest t is the earliest contact. Bending round a later peg first would put the
      // bends in the wrong order.
      if (contact && (!first || contact->t < hit.t)) {
        first = &col->Object();
        hit = *contact;
      }
    }
    if (!first) return;
    // The next pass starts from the head's place at the moment of contact, with the new bend as
    // its pivot, so ground already swept is not tested again.
    from = Vec2::Lerp(from, to, hit.t);
    // A contact the rules turn down leaves the rope as it is, as a reported one would.
    if (!WrapAt(hit.point, first)) return;
  }
}

bool RopeController::UncollisionLasestNode(Vec2 ropeHeadPos) {
  // One bend means at least four positions; with fewer there is nothing RemoveLastNode could take
  // away.
  if (nodes.empty() || positions.size() < 4) return false;
  const NodeInfo& n = nodes.back();
  const geo::Unwrap test = geo::TestUnwrap(ropeHeadPos, n.linearPos1, n.linearPos2,
                                           ObstacleCentre(n.obstance), offsetUncollisionAngle);
  // Any result other than Keep removes the bend; Behind differs only in its log line.
  if (test == geo::Unwrap::Keep) return false;
  if (test == geo::Unwrap::Behind) LogDebug("Uncollision Nguoc huong");
  RemoveLastNode(ropeHeadPos);
  SetRopeCollisitionImmediateRotate();
  return true;
}

// The release uses this narrower test: a bend goes only when the head is past the tangent, without
// the separate Behind result of the drag.
bool RopeController::Uncollision(Vec2 ropeHeadPos) {
  if (nodes.empty() || positions.size() < 4) return false;
  const NodeInfo& n = nodes.back();
  if (!geo::IsPastTangent(ropeHeadPos, n.linearPos1, n.linearPos2, ObstacleCentre(n.obstance),
                          offsetUncollisionAngle))
    return false;
  RemoveLastNode(ropeHeadPos);
  SetRopeCollisition();
  return true;
}

// Reverses WrapAt: both trailing points go and the first bend point's slot takes the head, so
// anchor, bend 1, bend 2, head is anchor, head again. The collider is left to the caller, and
// references to the last node are invalid afterwards.
void RopeController::RemoveLastNode(Vec2 head) {
  positions.pop_back();
  positions.pop_back();
  positions.back() = head;
  nodes.pop_back();
  if (ropeLine) {
    ropeLine->SetPositionCount(static_cast<int>(positions.size()));
    ropeLine->SetPosition(ropeLine->PositionCount() - 1, Vec3{head, 0});
  }
}

// --- lengths --------------------------------------------------------------------------------

float RopeController::GetRopeLength() {
  // The result is also kept in currentRopeLength, so calling this changes state.
  currentRopeLength = geo::PathLength(positions);
  return currentRopeLength;
}

float RopeController::GetStaticRopeLength() const {
  if (positions.size() < 2) return 0;
  // Leaves out the head, and with it the last piece; a rope without bends therefore gives 0.
  return geo::PathLength(std::span<const Vec2>(positions.data(), positions.size() - 1));
}

// The cap itself already counts as too long. Without a rope the check passes.
bool RopeController::CheckRopeLength() {
  if (positions.size() < 2) return true;
  return GetRopeLength() < maxRopeLength;
}

// --- the rescue zone ------------------------------------------------------------------------

void RopeController::OnHeadTrigger(Collider2D* zone) {
  // Set before the early return, because DragStep uses it to choose green or white even when the
  // rope is already connected.
  wasHeadTrigger = true;
  if (wasConnected || !zone) return;
  endPosition = zone->GetTransform().Position();
  atTheEndPos = true;
  // From here on further zones are ignored until the head leaves, so endPosition stays that of the
  // first zone.
  wasConnected = true;
  SetLineColor(kGreen);
  if (Animator* anim = ZoneAnimator(zone)) anim->SetBool("Trigger", true);
  PlaySfx(strapSFX, 1);
}

void RopeController::OnHeadUntrigger(Collider2D* zone) {
  wasHeadTrigger = false;
  if (!wasConnected) return;
  // The listener is told before the two flags below are cleared, so during the call they still
  // show a connected rope.
  if (listener_) listener_->OnRopeDisconnected();
  atTheEndPos = false;
  wasConnected = false;
  SetLineColor(kWhite);
  if (Animator* anim = ZoneAnimator(zone)) {
    anim->SetBool("Trigger", false);
    PlaySfx(strap2SFX, 1);
  }
}

// --- press and release ----------------------------------------------------------------------

void RopeController::OnPointerDown() {
  // Only the press looks at active; a release is handled regardless, so a drag already under way
  // can still end.
  if (!active) return;
  isMoving = true;
  if (handObj && handObj->ActiveSelf()) handObj->SetActive(false);
  idleTimer = kNeverTimer;
  hideTimer = 0;
  // The reel and the whoosh measure speed from the last drag step; a new drag starts at rest.
  if (ropeHead) lastPoint = Vec3{ropeHead->position(), 0};
}

void RopeController::OnPointerUp() {
  isMoving = false;
  if (positions.size() < 2) return;
  // The length is measured before the head snaps to the zone. With a cap of 10, a length of
  // 9.99995 leaves less than the slack and does not connect.
  const bool connects =
      atTheEndPos && (!isLimitRope || maxRopeLength - GetRopeLength() > kLengthSlack);
  if (!connects) {
    // A release that does not connect leaves the rope where it was dropped, bends included, ready
    // for the next press.
    positions.back() = HeadPosition();
    SetLineEnd(positions.back());
    SetRopeCollisition();
    return;
  }
  PlaceHead({endPosition.x, endPosition.y, -1});
  const Vec2 h = endPosition.xy();
  // The snap can carry the head past a tangent, so bends are tested again from the zone's position
  // before the path is closed.
  while (Uncollision(h)) {
  }
  positions.back() = h;
  SetLineEnd(h);
  SetRopeCollisitionImmediateRotate();
  if (listener_) listener_->RopeConnected();
  PlaySfx(unbuckleSFX, 1);
  if (callback) {
    // The callback runs once. It is moved out and cleared before the call, so a new one set from
    // inside it is not wiped.
    auto fn = std::move(callback);
    callback = nullptr;
    fn();
  }
  idleTimer = 5;
  hideTimer = 4;
  LogDebug("Rope Length : {}", GetRopeLength());
}

// --- helpers --------------------------------------------------------------------------------

void RopeController::PlaceHead(Vec3 p) {
  if (!ropeHead) return;
  // Transform and body are both set: the transform carries the depth, and the body must agree with
  // it in x and y.
  ropeHead->GetTransform().SetPosition(p);
  ropeHead->SetPosition(p.xy());
}

Vec2 RopeController::HeadPosition() const {
  return ropeHead ? ropeHead->position() : (positions.empty() ? Vec2{} : positions.back());
}

Vec2 RopeController::PointerTarget() const {
  InputSystem* input = InputSystem::Of(GetScene());
  // Without an input system the head is its own target, so it stays put.
  if (!input) return HeadPosition();
  const Camera* cam = mainCam ? mainCam : Camera::Main();
  return cam ? cam->ScreenToWorld(input->PointerScreenPosition()) : input->PointerWorldPosition();
}

Vec2 RopeController::ObstacleCentre(const GameObject* obstance) const {
  if (!obstance) return {};
  const Transform& t = obstance->GetTransform();
  if (const auto* circle = obstance->GetComponent<CircleCollider2D>())
    return t.TransformPoint(circle->offset);
  return t.Position2D();
}

void RopeController::SetLineColor(Color c) {
  if (ropeLine) ropeLine->SetColors(c, c);
  // The marks follow the colour, so each change of line colour has to come through here. Green
  // shows the connected mark, red the blocked one, and white hides both.
  const bool connected = c == kGreen;
  const bool blocked = c == kRed;
  if (connectedMark && connectedMark->ActiveSelf() != connected) connectedMark->SetActive(connected);
  if (blockedMark && blockedMark->ActiveSelf() != blocked) blockedMark->SetActive(blocked);
}

void RopeController::SetLineEnd(Vec2 head) {
  if (!ropeLine || positions.size() < 2) return;
  ropeLine->SetPositionCount(static_cast<int>(positions.size()));
  ropeLine->SetPosition(ropeLine->PositionCount() - 1,
                        Vec3{geo::DrawnEnd(head, positions[positions.size() - 2]), 0});
}

void RopeController::PlaySfx(const std::string& clip, float vol) {
  // Sound is optional: without a manager the rope works on and only a debug line is written.
  if (SoundManager* sound = SoundManager::Instance())
    sound->PlaySFX(clip, vol);
  else
    LogDebug("rope: no sound service for '{}'", clip);
}

}  // namespace tellomi
