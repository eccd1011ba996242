/*
 * Checks that transforms, collider fields and the physics world stay in agreement in both
 * directions. Writes to a transform or a collider field must show in the next query without a
 * step, while moving bodies write their pose back to their transforms during a step. The tests
 * mostly probe with OverlapPoint: a point just inside the expected shape must find the collider,
 * and one just outside or at the old place must not. Two parameterized suites cover pairs whose
 * reports Box2D does not give by itself, and circles under scaled or mirrored parents.
 */
#include <functional>
#include <string>
#include <vector>

#include "physics2d/physics2d_test_util.h"

namespace tellomi::test {
namespace {

using Strings = std::vector<std::string>;

class SyncTest : public PhysicsTest {};

TEST_F(SyncTest, SettingATransformMovesTheBodyAtOnce) {
  GameObject* ball = Make("Ball", {0, 5});
  Rigidbody2D* rb = Body(ball);
  CircleCollider2D* circle = Circle(ball, 0.5f);
  Step(5);
  // Five steps of gravity are kept as the reference for the velocity check after the teleport.
  const float falling = rb->velocity().y;
  ASSERT_LT(falling, 0);

  ball->GetTransform().SetPosition2D({3, 2});
  // No step has run since the write, so the body and the query must pick up the new transform on
  // their own.
  EXPECT_EQ(rb->position(), (Vec2{3, 2}));
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {3, 2}), circle);
  Step(1);
  EXPECT_NEAR(ball->GetTransform().Position2D().x, 3, 1e-4f);
  // One more step of gravity makes the speed more negative than after five. Had the teleport reset
  // it to zero, one step's worth would not reach that value.
  EXPECT_LT(rb->velocity().y, falling) << "a teleport keeps the velocity";

  // A static collider follows its parent's transform too.
  GameObject* shelf = Make("Shelf", {0, 0});
  GameObject* plank = Make("Plank", {0, 0}, shelf);
  BoxCollider2D* box = Box(plank, {1, 0.2f});
  // The plank has no body and was not written to itself; moving the shelf alone must carry its box
  // along and leave the old place empty.
  shelf->GetTransform().SetPosition2D({-4, -4});
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {-4, -4}), box);
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {0, 0}), nullptr);
}

// A pooled shot is hidden and shown again without rebuilding its collider: hidden, nothing finds
// it; shown, it is what its component and transform say now.
TEST_F(SyncTest, HiddenColliderIsFoundNowhereAndComesBackAsItIsNow) {
  GameObject* shot = Make("Shot", {0, 0});
  Body(shot, RigidbodyType2D::Kinematic);
  CircleCollider2D* circle = Circle(shot, 0.25f);
  GameObject* fin = Make("Fin", {0.5f, 0}, shot);
  BoxCollider2D* box = Box(fin, {0.2f, 0.2f});
  Step(1);
  ASSERT_EQ(Physics2D::OverlapPoint(scene, {0, 0}), circle);

  shot->SetActive(false);
  Step(1);
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {0, 0}), nullptr);
  EXPECT_TRUE(Physics2D::OverlapCircleAll(scene, {0, 0}, 1).empty());
  // The ray runs along y = 0 through the place where the shot was, so a leftover shape would be
  // hit.
  EXPECT_FALSE(Physics2D::Raycast(scene, {-3, 0}, {1, 0}));
  // The radius, the place and the fin's enabled flag change while the shot is hidden, so showing
  // it must not bring back the shapes as they were before.
  circle->radius = 1;
  shot->GetTransform().SetPosition2D({3, 0});
  box->SetEnabled(false);

  shot->SetActive(true);
  Step(1);
  // The point is 0.9 from the new centre at x = 3: inside the new radius of 1, outside the old one
  // of 0.25. It therefore proves the move and the resize together.
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {3.9f, 0}), circle);
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {0, 0}), nullptr);
  std::vector<Collider2D*> found;
  // The fin rode along from x = 0.5 to 3.5, right under this small probe and inside the circle. It
  // would be found as a second collider if showing the parent had switched it on.
  EXPECT_EQ(Physics2D::OverlapCircleNonAlloc(scene, {3.5f, 0}, 0.05f, found), 1u);
  EXPECT_EQ(found, std::vector<Collider2D*>{circle}) << "the disabled fin stays off";
  box->SetEnabled(true);
  EXPECT_EQ(Physics2D::OverlapCircleNonAlloc(scene, {3.5f, 0}, 0.05f, found), 2u);
}

TEST_F(SyncTest, BodiesMoveTheirTransformsAndRestingOnesLeaveThemAlone) {
  Ground();
  GameObject* ball = Make("Ball", {0, 3});
  Rigidbody2D* rb = Body(ball);
  Circle(ball, 0.5f);
  Step(10);
  // Exact equality is meant: the transform gets the body's own position, with no rounding on the
  // way.
  EXPECT_EQ(ball->GetTransform().Position2D(), rb->position());
  EXPECT_LT(ball->GetTransform().Position2D().y, 3);

  Step(150);
  EXPECT_NEAR(ball->GetTransform().Position2D().y, 0.5f, 0.02f);
  // Writing the pose back must not read as a user's move, or the body would never sleep.
  EXPECT_FALSE(rb->IsAwake());
  // The version is compared because rewriting an equal pose would not show in the position.
  const uint64_t version = ball->GetTransform().Version();
  Step(10);
  EXPECT_EQ(ball->GetTransform().Version(), version);
}

TEST_F(SyncTest, ChildColliderRidesOnItsParentsBodyAtItsRelativePlace) {
  GameObject* arm = Make("Arm", {1, 1});
  arm->GetTransform().SetRotationZ(90);
  Rigidbody2D* rb = Body(arm, RigidbodyType2D::Kinematic);
  GameObject* hand = Make("Hand", {0, 0}, arm);
  hand->GetTransform().SetLocalPosition({2, 0, 0});
  CircleCollider2D* circle = Circle(hand, 0.25f);

  EXPECT_EQ(circle->attachedRigidbody(), rb);
  // The arm stands at (1, 1) turned by 90 degrees, so the local offset (2, 0) becomes (0, 2) in
  // the world and the hand lands at (1, 3).
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {1, 3}), circle);

  hand->GetTransform().SetLocalPosition({0, 1, 0});
  // The local offset (0, 1) turns into (-1, 0), which gives (0, 1). Moving a child under a body
  // must shift its shape on that body without a step.
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {0, 1}), circle);

  rb->MovePosition({5, 1});
  Step(1);
  // The offset (-1, 0) is unchanged, so an arm at (5, 1) puts the hand at (4, 1), for the collider
  // and for the transform.
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {4, 1}), circle);
  EXPECT_NEAR(hand->GetTransform().Position2D().x, 4, 1e-4f);

  // Without its body the collider stays where it is, as a static one.
  scene.Destroy(rb);
  // Destruction takes effect at the end of the frame, so a step has to pass before the collider is
  // seen without its body.
  Step(1);
  EXPECT_EQ(circle->attachedRigidbody(), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {4, 1}), circle);
}

// Drives a kinematic body along x by commanded moves.
class Pusher : public Component {
 public:
  float speed = 2;
  // The commanded place is summed up here and not read back from the body, so the test can compare
  // where the body went with where it was sent.
  Vec2 target;
  // Starts from where the object stands, so the first command is a small move and not a jump.
  void Start() override { target = GetTransform().Position2D(); }
  void FixedUpdate() override {
    // Speed is in units per second; scaling by the fixed step keeps it independent of the step
    // length.
    target.x += speed * GetScene().GetClock().FixedDeltaTime();
    GetComponent<Rigidbody2D>()->MovePosition(target);
  }
};

TEST_F(SyncTest, KinematicMovePositionPushesADynamicBody) {
  Ground();
  // The crate's left edge is at 0.5 and the dozer's right edge at -0.5, so the dozer crosses a gap
  // of 1 before it pushes.
  GameObject* crate = Make("Crate", {1, 0.5f});
  Body(crate);
  Box(crate, {1, 1});
  GameObject* dozer = Make("Dozer", {-1, 0.5f});
  Rigidbody2D* rb = Body(dozer, RigidbodyType2D::Kinematic);
  Box(dozer, {1, 1});
  auto* pusher = dozer->AddComponent<Pusher>();

  Step(75);
  EXPECT_NEAR(rb->position().x, pusher->target.x, 1e-4f) << "kinematic moves land on the target";
  // Standing on the ground and pushing a crate must neither lift nor sink a kinematic body.
  EXPECT_NEAR(rb->position().y, 0.5f, 1e-4f);
  // Two boxes of width 1 that touch have centres 1 apart; 0.9 leaves room for a little overlap
  // during the push.
  EXPECT_GT(crate->GetTransform().Position2D().x, pusher->target.x + 0.9f);
}

// Box2D pairs none of these on its own; the reports must still come, on both sides.
struct PairingCase {
  const char* name;
  // Selects whether trigger or collision reports are expected.
  bool trigger;
  // Builds the mover and the target and returns a step that moves the mover.
  std::function<std::function<void(int)>(PhysicsTest&, GameObject* mover, GameObject* target)>
      setup;
};

class PairingTest : public PhysicsTest, public ::testing::WithParamInterface<PairingCase> {};

TEST_P(PairingTest, ReportsBeginOnBothSides) {
  const PairingCase& c = GetParam();
  GameObject* target = Make("Target", {0, 0});
  GameObject* mover = Make("Mover", {-3, 0});
  // Setup runs once; the function it returns runs before each of the forty steps.
  auto move = c.setup(*this, mover, target);
  auto* targetLog = target->AddComponent<ReportLog>();
  auto* moverLog = mover->AddComponent<ReportLog>();
  const std::string begin = c.trigger ? "TriggerEnter " : "CollisionEnter ";
  const std::string stay = c.trigger ? "TriggerStay " : "CollisionStay ";
  for (int i = 0; i < 40; ++i) {
    move(i);
    Step(1);
  }
  // The lists hold no exit, so the pair must stay unbroken once it has begun, also while the
  // mover's shape is rebuilt or its transform is set again.
  EXPECT_EQ(targetLog->Folded(), (Strings{begin + "Mover", stay + "Mover"}));
  EXPECT_EQ(moverLog->Folded(), (Strings{begin + "Target", stay + "Target"}));
}

INSTANTIATE_TEST_SUITE_P(
    Sync, PairingTest,
    ::testing::Values(
        // The rope: a frozen dynamic body whose edge is redrawn every step, against a peg.
        PairingCase{"FrozenEdgeAgainstStaticCircle", false,
                    [](PhysicsTest& fx, GameObject* mover, GameObject* target) {
                      fx.Circle(target, 0.5f);
                      Rigidbody2D* rb = fx.Body(mover);
                      rb->freezePositionX = rb->freezePositionY = true;
                      rb->freezeRotation = true;
                      auto* edge = mover->AddComponent<EdgeCollider2D>();
                      edge->points = {{0, 3}, {1, 3}};
                      return std::function<void(int)>([edge, rb](int i) {
                        // The line sinks by 0.1 per step from y = 2 and stops at 0 from i = 20.
                        // The peg has radius 0.5, so it is reached near i = 15. The mover stands
                        // at x = -3, which puts the middle point right above the peg.
                        const float y = std::max(0.0f, 2.0f - 0.1f * float(i));
                        // Cycles through 0, 0.01 and 0.02, so the points still differ from step to
                        // step after the line has stopped sinking, and the contact has to outlive
                        // the redrawing.
                        const float wobble = 0.01f * float(i % 3);
                        const std::vector<Vec2> pts{{0, y}, {3, y + wobble}, {6, y}};
                        edge->SetPoints(pts);
                        EXPECT_EQ(rb->position(), (Vec2{-3, 0})) << "frozen bodies are not pushed";
                      });
                    }},
        PairingCase{"KinematicTriggerIntoStaticTrigger", true,
                    [](PhysicsTest& fx, GameObject* mover, GameObject* target) {
                      fx.Box(target, {1, 1}, true);
                      Rigidbody2D* rb = fx.Body(mover, RigidbodyType2D::Kinematic);
                      fx.Circle(mover, 0.3f, true);
                      return std::function<void(int)>([rb](int i) {
                        // x grows by 0.2 per step from -3 and stops at 0 from i = 15. The shapes
                        // reach 0.3 and 0.5 from their centres, so they meet near x = -0.8.
                        rb->MovePosition({std::min(0.0f, -3.0f + 0.2f * float(i)), 0});
                      });
                    }},
        PairingCase{
            "StaticTriggerAgainstTransformMovedCollider", true,
            [](PhysicsTest& fx, GameObject* mover, GameObject* target) {
              fx.Box(target, {1, 1}, true);
              fx.Circle(mover, 0.3f);
              return std::function<void(int)>([mover](int i) {
                // The mover has no body here; writing its transform is what moves its collider.
                mover->GetTransform().SetPosition2D({std::min(0.0f, -3.0f + 0.2f * float(i)), 0});
              });
            }},
        PairingCase{
            "StaticTriggerAgainstTransformMovedKinematicBody", true,
            [](PhysicsTest& fx, GameObject* mover, GameObject* target) {
              fx.Box(target, {1, 1}, true);
              fx.Body(mover, RigidbodyType2D::Kinematic);
              fx.Box(mover, {0.5f, 0.5f});
              return std::function<void(int)>([mover](int i) {
                // This mover does have a kinematic body, but it is moved through its transform and
                // not by MovePosition.
                mover->GetTransform().SetPosition2D({std::min(0.0f, -3.0f + 0.2f * float(i)), 0});
              });
            }}),
    [](const auto& p) { return std::string(p.param.name); });

// A circle of local radius 1 under two nested scales, with the world centre and radius that should
// come out.
struct ScaleCase {
  const char* name;
  Vec3 parentScale;
  Vec3 scale;
  Vec2 offset;
  Vec2 centre;   // where the circle ends up
  float radius;  // 1 in local units, scaled
};

class CircleScaleTest : public PhysicsTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CircleScaleTest, RadiusTakesTheLargerScaleAndOffsetsMirror) {
  const ScaleCase& c = GetParam();
  GameObject* parent = Make("Parent", {0, 0});
  parent->GetTransform().SetLocalScale(c.parentScale);
  GameObject* o = Make("Disc", {0, 0}, parent);
  o->GetTransform().SetLocalScale(c.scale);
  CircleCollider2D* circle = Circle(o, 1);
  circle->offset = c.offset;
  // Probes 2% inside and 2% outside the rim to the right, up and left. A circle stretched into an
  // ellipse would fail: for Wide the point above at 1.96 must still hit, although the y scale is
  // 1.
  for (Vec2 dir : {Vec2{1, 0}, Vec2{0, 1}, Vec2{-1, 0}}) {
    EXPECT_EQ(Physics2D::OverlapPoint(scene, c.centre + dir * (c.radius * 0.98f)), circle)
        << dir.x << "," << dir.y;
    EXPECT_EQ(Physics2D::OverlapPoint(scene, c.centre + dir * (c.radius * 1.02f)), nullptr)
        << dir.x << "," << dir.y;
  }
  const Bounds2D b = circle->bounds();
  EXPECT_NEAR(b.Size().x, 2 * c.radius, 1e-4f);
  EXPECT_NEAR(b.Center().x, c.centre.x, 1e-4f);
}

// Scales multiply down the hierarchy, then the larger size wins without its sign: NestedScales has
// 2 * 1.5 = 3 in x and 2 * 1 = 2 in y, so 3. In MirroredOffset the parent's x scale of -1 turns
// the offset 2 into -2.
INSTANTIATE_TEST_SUITE_P(
    Sync, CircleScaleTest,
    ::testing::Values(ScaleCase{"Wide", {1, 1, 1}, {2, 1, 1}, {}, {0, 0}, 2},
                      ScaleCase{"TallFlipped", {1, 1, 1}, {1, -3, 1}, {}, {0, 0}, 3},
                      ScaleCase{"SmallMirrored", {1, 1, 1}, {-0.5f, -0.5f, 1}, {}, {0, 0}, 0.5f},
                      ScaleCase{"NestedScales", {2, 2, 1}, {1.5f, 1, 1}, {}, {0, 0}, 3},
                      ScaleCase{"MirroredOffset", {-1, 1, 1}, {1, 1, 1}, {2, 0}, {-2, 0}, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SyncTest, BoxTakesRotationAndScaleAndFieldChangesRebuild) {
  GameObject* o = Make("Beam", {0, 0});
  o->GetTransform().SetLocalScale({2, 1, 1});
  o->GetTransform().SetRotationZ(90);
  BoxCollider2D* box = Box(o, {1, 1});
  // Scaled to 2 by 1 and then turned by 90 degrees, the box reaches 1 along world y and 0.5 along
  // world x.
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {0, 0.9f}), box);
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {0.6f, 0}), nullptr);

  box->size = {1, 2};
  // Local y now lies along world x and is 2 long, so the box reaches x = 1. The field write must
  // rebuild the shape before the query, with no step between.
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {0.9f, 0}), box);

  // Under a rotated, unevenly scaled parent the box is skewed and still lands right.
  GameObject* frame = Make("Frame", {5, 0});
  frame->GetTransform().SetLocalScale({3, 1, 1});
  GameObject* tilted = Make("Tilted", {5, 0}, frame);
  tilted->GetTransform().SetLocalRotationZ(45);
  BoxCollider2D* skewed = Box(tilted, {0.5f, 0.5f});
  // The box's half size is 0.25, so local 0.24 is just inside the corner and 0.3 outside.
  // TransformPoint carries both through the same skew as the shape.
  const Vec2 corner = tilted->GetTransform().TransformPoint({0.24f, 0.24f});
  EXPECT_EQ(Physics2D::OverlapPoint(scene, corner), skewed);
  EXPECT_EQ(Physics2D::OverlapPoint(scene, tilted->GetTransform().TransformPoint({0.3f, 0.3f})),
            nullptr);
}

TEST_F(SyncTest, ConcavePolygonIsSolidOnlyInsideItsOutline) {
  GameObject* o = Make("Ell", {0, 0});
  auto* poly = o->AddComponent<PolygonCollider2D>();
  poly->points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {0.5f, 1.5f}), poly);
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {1.5f, 0.5f}), poly);
  // This point lies in the notch of the L, inside the bounding box but outside the outline.
  EXPECT_EQ(Physics2D::OverlapPoint(scene, {1.5f, 1.5f}), nullptr);
}

}  // namespace
}  // namespace tellomi::test
