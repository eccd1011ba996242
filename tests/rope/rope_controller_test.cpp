// The rope in a physics scene: creation, wrapping and unwrapping, the limited rope, the rescue
// zone, presses while figures slide, hints and sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"
#include "rope/rope_fixture.h"
#include "rope/rope_geometry.h"

namespace tellomi {
namespace {

using rope_test::RopeTest;
namespace geo = rope_geometry;

::testing::AssertionResult VecNear(Vec2 expected, Vec2 actual, float tol) {
  if (std::fabs(expected.x - actual.x) <= tol && std::fabs(expected.y - actual.y) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y
                                       << "), got (" << actual.x << ", " << actual.y << ")";
}

// A contact as an obstacle receives it from the rope's edge collider.
Collision2D ContactFromRope(const RopeController& rope, Vec2 point) {
  Collision2D c;
  c.collider = rope.ropeCollider;
  c.contacts = {{point, {0, 1}}};
  return c;
}

std::vector<Vec2> LinePoints(const LineRenderer& line) {
  std::vector<Vec2> out;
  for (const Vec3& p : line.points) out.push_back(p.xy());
  return out;
}

TEST_F(RopeTest, FreshRopeStartsBesideTheHouseOnItsOpenSide) {
  for (const bool isRight : {true, false}) {
    SCOPED_TRACE(isRight ? "right" : "left");
    const float side = isRight ? 1 : -1;
    rope->Create({0, 0, 2}, {9, 9, 0}, isRight);
    Steps(1);
    const Vec2 anchor{1.2f * side, -0.09f};
    const Vec2 head = anchor + Vec2{0.7f * side, 0};
    ASSERT_EQ(2u, rope->positions.size());
    EXPECT_TRUE(VecNear(anchor, rope->positions[0], 1e-5f));
    EXPECT_TRUE(VecNear(head, rope->positions[1], 1e-5f));
    EXPECT_TRUE(VecNear(head, Head(), 1e-5f));
    EXPECT_FLOAT_EQ(1.0f, HeadObject()->GetTransform().Position().z);
    ASSERT_EQ(2, rope->ropeLine->PositionCount());
    EXPECT_TRUE(VecNear(anchor, rope->ropeLine->GetPosition(0).xy(), 1e-5f));
    EXPECT_TRUE(VecNear(head - Vec2{side / 6, 0}, rope->ropeLine->GetPosition(1).xy(), 1e-5f));
    EXPECT_EQ(0.0f, rope->ropeLine->GetPosition(1).z);
    EXPECT_TRUE(VecNear(anchor, rope->ropeRigi->position(), 1e-5f));
    EXPECT_TRUE(VecNear(anchor, rope->wheelTransform->GetTransform().Position2D(), 1e-5f));
    EXPECT_FALSE(rope->isMoving || rope->atTheEndPos || rope->wasConnected || rope->isLimitRope);
    EXPECT_FALSE(rope->handObj2->ActiveSelf());
  }

  // The next stage of the hardest challenge starts where the rope connected.
  rope->endPosition = {2, -3, 4};
  rope->Create();
  ASSERT_EQ(2u, rope->positions.size());
  EXPECT_EQ(Vec2(2, -3), rope->positions[0]);
  EXPECT_TRUE(VecNear(Vec2(2.7f, -3), rope->positions[1], 1e-5f));
  EXPECT_TRUE(VecNear(Vec2(2.7f, -3), Head(), 1e-5f));
  EXPECT_FLOAT_EQ(3.0f, HeadObject()->GetTransform().Position().z);
}

TEST_F(RopeTest, DraggingPastAPegWrapsAndDraggingBackUnwraps) {
  GameObject* peg = Peg({0, 0}, 1);
  Press();
  Steps(1);
  ASSERT_TRUE(rope->isMoving);
  // Above the peg the straight rope clears it.
  DragTo({3, 1.5f}, 120);
  EXPECT_EQ(2u, rope->positions.size());
  EXPECT_TRUE(rope->nodes.empty());

  // Swinging down, the last piece meets the peg's top: one bend, two more points.
  DragTo({3, 0.2f}, 150);
  ASSERT_EQ(1u, rope->nodes.size());
  ASSERT_EQ(4u, rope->positions.size());
  const NodeInfo& n = rope->nodes[0];
  EXPECT_EQ(peg, n.obstance);
  EXPECT_EQ(ObstanceTag::Circle, n.tag);
  EXPECT_TRUE(VecNear(kAnchor, n.prePos, 1e-4f));
  EXPECT_TRUE(VecNear(Vec2(0, 1), n.collisionPosition, 0.05f));
  EXPECT_NEAR(1.0f, n.collisionPosition.Length(), 1e-4f);
  EXPECT_TRUE(VecNear(n.linearPos1, rope->positions[1], 1e-6f));
  EXPECT_TRUE(VecNear(n.linearPos2, rope->positions[2], 1e-6f));
  EXPECT_TRUE(VecNear(Head(), rope->positions[3], 0.01f));
  EXPECT_EQ(4, rope->ropeLine->PositionCount());
  // The collider covers only the last piece, from the bend to the head.
  EXPECT_TRUE(VecNear(n.linearPos2, rope->ropeRigi->position(), 1e-4f));

  // Back up past the tangent: the bend goes again.
  DragTo({3, 2}, 150);
  EXPECT_TRUE(rope->nodes.empty());
  ASSERT_EQ(2u, rope->positions.size());
  EXPECT_TRUE(VecNear(Head(), rope->positions[1], 0.01f));
  EXPECT_EQ(2, rope->ropeLine->PositionCount());
  EXPECT_TRUE(VecNear(kAnchor, rope->ropeRigi->position(), 1e-4f));
}

// The head lands on the finger every step, so one step carries the last piece from above the
// pegs to below them without the physics ever seeing it touch one.
TEST_F(RopeTest, PegsTheLastPieceSweepsAcrossInOneStepAreWrappedInOrder) {
  struct Case {
    const char* what;
    std::vector<Vec2> pegs;
    Vec2 to;
    std::vector<int> bends;  // indices into pegs, anchor first, each peg once in a row
  };
  const Case cases[] = {
      {"one peg", {{0, 0}}, {3, -2}, {0}},
      {"the farther peg is met first and the nearer stays under the rope",
       {{-1, 0}, {1, 0}},
       {3, -2},
       {1}},
      {"two pegs in a row", {{0, 0}, {1.5f, -1.5f}}, {3, -4}, {0, 1}},
      {"a swing that passes no peg", {{0, 4}}, {3, -2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<GameObject*> pegs;
    for (Vec2 at : c.pegs) pegs.push_back(Peg(at, 0.3f));
    rope->headMoveSpeed = 50;
    Press();
    Steps(1);
    DragTo({3, 2}, 10);
    ASSERT_TRUE(rope->nodes.empty());
    DragTo(c.to, 2);  // the head reports the commanded move one step later
    Steps(5);          // and the bends hold while it rests there
    // A piece that still presses on the peg it just bent round bends round it again, as in a
    // slow drag: count each peg once in a row.
    std::vector<int> got;
    for (const NodeInfo& n : rope->nodes) {
      const int at =
          static_cast<int>(std::find(pegs.begin(), pegs.end(), n.obstance) - pegs.begin());
      if (got.empty() || got.back() != at) got.push_back(at);
    }
    EXPECT_EQ(c.bends, got);
    EXPECT_EQ(2 + 2 * rope->nodes.size(), rope->positions.size());
    for (const NodeInfo& n : rope->nodes)
      EXPECT_NEAR(0.3f, Vec2::Distance(n.collisionPosition, n.obstance->GetTransform().Position2D()),
                  1e-3f);

    Release();
    Steps(1);
    for (GameObject* p : pegs) scene.Destroy(p);
    rope->Create({kAnchor.x - 1.2f, kAnchor.y + 0.09f, 1}, {}, true);
    Steps(1);
  }
}

// The grab area is a fingertip wide, but only the head itself finds the rescue zone.
TEST_F(RopeTest, AFingerBesideTheHeadGrabsItWithoutReachingTheZone) {
  Zone(Head() + Vec2{0, -1.0f}, 0.4f);  // 0.8 from the head's edge to the zone's
  struct Case {
    Vec2 offset;
    bool grabs;
  };
  const Case cases[] = {{{0, 0}, true}, {{0.5f, 0}, true}, {{-0.35f, 0.35f}, true},
                        {{0.75f, 0}, false}, {{0, -0.9f}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset (" << c.offset.x << ", " << c.offset.y << ")");
    Press(c.offset);
    Steps(1);
    EXPECT_EQ(c.grabs, rope->isMoving);
    EXPECT_FALSE(rope->wasHeadTrigger);
    Release();
    Steps(1);
    EXPECT_FALSE(rope->isMoving);
    EXPECT_EQ(0, stage.connects);
  }
}

TEST_F(RopeTest, WorkedWrapBuildsTheBendAndTestsTheHead) {
  GameObject* peg = Peg({0, 0}, 1);
  struct Case {
    Vec2 head;
    bool removed;
  };
  const Case cases[] = {
      {{3, 0}, false},
      {{3, 1.1f}, false},
      {{3, 2}, true},      // past the tangent
      {{-1, 1.2f}, true},  // behind the bend
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "head (" << c.head.x << ", " << c.head.y << ")");
    rope->Create({kAnchor.x - 1.2f, kAnchor.y + 0.09f, 1}, {}, true);
    const Vec2 head = Head();
    rope->OnRopeCollider(ContactFromRope(*rope, {0, 1}), peg);
    ASSERT_EQ(4u, rope->positions.size());
    EXPECT_TRUE(VecNear(kAnchor, rope->positions[0], 1e-5f));
    EXPECT_TRUE(VecNear(Vec2(0, 1.1f), rope->positions[1], 1e-5f));
    EXPECT_TRUE(VecNear(Vec2(0.001f, 1.1f), rope->positions[2], 2e-4f));
    EXPECT_TRUE(VecNear(head, rope->positions[3], 1e-6f));
    ASSERT_EQ(1u, rope->nodes.size());
    EXPECT_EQ(Vec2(0, 1), rope->nodes[0].collisionPosition);
    // The line shows the bend at once, the head point not yet shortened.
    EXPECT_EQ(rope->positions, LinePoints(*rope->ropeLine));

    EXPECT_EQ(c.removed, rope->UncollisionLasestNode(c.head));
    if (c.removed) {
      EXPECT_TRUE(rope->nodes.empty());
      ASSERT_EQ(2u, rope->positions.size());
      EXPECT_EQ(c.head, rope->positions[1]);
      EXPECT_EQ(2, rope->ropeLine->PositionCount());
      EXPECT_EQ(c.head, rope->ropeLine->GetPosition(1).xy());
    } else {
      EXPECT_EQ(4u, rope->positions.size());
      EXPECT_EQ(1u, rope->nodes.size());
    }
  }
}

TEST_F(RopeTest, ContactsThatRepeatOrLieBehindTheBendAreIgnored) {
  GameObject* peg = Peg({0, 0}, 1);
  GameObject* other = Peg({3, 0}, 0.5f);
  GameObject* box = scene.CreateObject("Box");
  box->AddComponent<BoxCollider2D>();
  box->AddComponent<Obstance>();
  GameObject* stranger = scene.CreateObject("Ball");
  auto* strangerCollider = stranger->AddComponent<CircleCollider2D>();

  struct Case {
    const char* name;
    GameObject* obstacle;
    Vec2 contact;
    bool fromRope;
    bool adds;
  };
  const Case cases[] = {
      {"the bend's own contact again", peg, {0, 1}, true, false},
      {"same peg within minNodeDistance", peg, {0.15f, 1.05f}, true, false},
      {"same peg farther round", peg, {0.6f, 0.8f}, true, true},
      {"another peg behind the bend", other, {-1, 1.5f}, true, false},
      {"another peg ahead", other, {2.6f, 0.3f}, true, true},
      {"an obstacle that is not round", box, {2, 0.5f}, true, false},
      {"a contact that is not the rope's", other, {2.6f, 0.3f}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rope->Create({kAnchor.x - 1.2f, kAnchor.y + 0.09f, 1}, {}, true);
    rope->OnRopeCollider(ContactFromRope(*rope, {0, 1}), peg);
    ASSERT_EQ(1u, rope->nodes.size());
    Collision2D contact = ContactFromRope(*rope, c.contact);
    if (!c.fromRope) contact.collider = strangerCollider;
    rope->OnRopeCollider(contact, c.obstacle);
    EXPECT_EQ(c.adds ? 2u : 1u, rope->nodes.size());
    EXPECT_EQ(2 + 2 * rope->nodes.size(), rope->positions.size());
  }
}

TEST_F(RopeTest, ContactInsideTheCircleMovesOntoTheScaledRim) {
  struct Case {
    const char* name;
    Vec3 scale;
  };
  const Case cases[] = {{"scaled", {2, 2, 1}}, {"mirrored", {-2, 2, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* peg = Peg({0, 0}, 0.5f);
    peg->GetTransform().SetLocalScale(c.scale);
    rope->Create({kAnchor.x - 1.2f, kAnchor.y + 0.09f, 1}, {}, true);
    rope->OnRopeCollider(ContactFromRope(*rope, {0, 0.5f}), peg);
    ASSERT_EQ(1u, rope->nodes.size());
    EXPECT_TRUE(VecNear(Vec2(0, 1), rope->nodes[0].collisionPosition, 1e-6f));
    EXPECT_TRUE(VecNear(Vec2(0, 1.1f), rope->nodes[0].linearPos1, 1e-6f));
    scene.Destroy(peg);
  }
}

TEST_F(RopeTest, LengthsAndClear) {
  GameObject* peg = Peg({0, 0}, 1);
  rope->OnRopeCollider(ContactFromRope(*rope, {0, 1}), peg);
  const auto& p = rope->positions;
  const float fixed = Vec2::Distance(p[0], p[1]) + Vec2::Distance(p[1], p[2]);
  EXPECT_NEAR(fixed, rope->GetStaticRopeLength(), 1e-5f);
  EXPECT_NEAR(fixed + Vec2::Distance(p[2], p[3]), rope->GetRopeLength(), 1e-5f);
  EXPECT_EQ(rope->GetRopeLength(), rope->currentRopeLength);
  rope->maxRopeLength = rope->GetRopeLength();
  EXPECT_FALSE(rope->CheckRopeLength());
  rope->maxRopeLength += 0.01f;
  EXPECT_TRUE(rope->CheckRopeLength());

  rope->Clear();
  EXPECT_TRUE(rope->positions.empty());
  EXPECT_TRUE(rope->nodes.empty());
  EXPECT_EQ(0, rope->ropeLine->PositionCount());
  EXPECT_FALSE(rope->ropeCollider->Enabled());
  EXPECT_EQ(RopeController::kWhite, LineColor());
  EXPECT_EQ(0.0f, rope->GetRopeLength());
  EXPECT_EQ(0.0f, rope->GetStaticRopeLength());
  EXPECT_TRUE(rope->CheckRopeLength());
  // A release after the rope is gone changes nothing.
  rope->OnPointerUp();
  EXPECT_TRUE(rope->positions.empty());
}

TEST_F(RopeTest, LimitedRopeStopsAtItsCapAndTurnsRed) {
  // The zone lies just short of the cap: 2 units from the anchor.
  Zone({-1.2f, 1}, 0.4f);
  rope->isLimitRope = true;
  rope->maxRopeLength = 2;
  rope->headMoveSpeed = 3;  // slow enough to show each colour in turn
  Press();
  Steps(1);
  PointTo({5, 1});
  std::vector<Color> colours;
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    ASSERT_LE(Vec2::Distance(Head(), kAnchor), 2 + 1e-4f) << i;
    if (colours.empty() || colours.back() != LineColor()) colours.push_back(LineColor());
    // The head's marks tell the same states apart by shape.
    ASSERT_TRUE(rope->connectedMark && rope->blockedMark);
    EXPECT_EQ(rope->connectedMark->ActiveSelf(), LineColor() == RopeController::kGreen) << i;
    EXPECT_EQ(rope->blockedMark->ActiveSelf(), LineColor() == RopeController::kRed) << i;
  }
  EXPECT_EQ(
      (std::vector<Color>{RopeController::kWhite, RopeController::kGreen, RopeController::kRed}),
      colours);
  ASSERT_FALSE(stage.lengths.empty());
  // Measured before each step's move: 0.7 of 2 used at the first step, all of it at the end.
  EXPECT_NEAR(1.3f, stage.lengths.front().first, 1e-4f);
  EXPECT_NEAR(0.65f, stage.lengths.front().second, 1e-4f);
  EXPECT_NEAR(0.0f, stage.lengths.back().first, 1e-3f);
  EXPECT_NEAR(0.0f, stage.lengths.back().second, 1e-3f);

  // In the zone, but the rope is used up: no connection.
  ASSERT_TRUE(rope->atTheEndPos);
  Release();
  Steps(1);
  EXPECT_EQ(0, stage.connects);
  EXPECT_TRUE(VecNear(Vec2(-1, 1), Head(), 1e-3f));
  EXPECT_TRUE(VecNear(Head(), rope->positions.back(), 1e-5f));
}

TEST_F(RopeTest, LimitedRopeWithRoomLeftConnects) {
  Zone({-1.2f, 1}, 0.4f);
  rope->isLimitRope = true;
  rope->maxRopeLength = 3;
  DragAndRelease({-1.2f, 1});
  EXPECT_EQ(1, stage.connects);
}

// The zone's centre lies 3 units from the anchor; a cap one unit over or under it.
struct CapCase {
  const char* name;
  float cap;
  bool connects;
};

class RopeCapTest : public RopeTest, public ::testing::WithParamInterface<CapCase> {};

const CapCase kCaps[] = {{"OneUnitUnderTheNeedConnects", 4, true},
                         {"OneUnitOverTheNeedStaysRedAndLoose", 2, false}};

TEST_P(RopeCapTest, ConnectsOnlyWithRoomLeft) {
  const CapCase& c = GetParam();
  Zone(kAnchor + Vec2{-3, 0}, 0.4f);
  rope->isLimitRope = true;
  rope->maxRopeLength = c.cap;
  DragAndRelease(kAnchor + Vec2{-3, 0});
  EXPECT_EQ(c.connects ? 1 : 0, stage.connects);
  EXPECT_EQ(c.connects, LineColor() != RopeController::kRed);
  EXPECT_LE(Vec2::Distance(Head(), kAnchor), c.cap + 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Table, RopeCapTest, ::testing::ValuesIn(kCaps),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RopeTest, ReleaseInTheZoneConnectsOnce) {
  // The zone's animator sits on its parent, the end anchor.
  GameObject* anchor = scene.CreateObject("EndAnchor");
  auto ctl = std::make_shared<AnimatorController>();
  ctl->params.push_back({"Trigger", ParamType::Bool, false});
  ctl->states.push_back({"Idle", nullptr, 1});
  auto* anim = anchor->AddComponent<Animator>();
  anim->SetController(ctl);
  Zone({1, 1.5f}, 0.6f, anchor);
  int firstConnects = 0;
  rope->RegisterFirstConnectEvent([&] { ++firstConnects; });

  Press();
  Steps(1);
  DragTo({1, 1.5f}, 150);
  EXPECT_TRUE(rope->atTheEndPos);
  EXPECT_TRUE(rope->wasConnected);
  EXPECT_EQ(RopeController::kGreen, LineColor());
  EXPECT_TRUE(anim->GetBool("Trigger"));
  // Reported every step of the overlap, heard once.
  EXPECT_EQ(1, Audio().PlayCount("rope_strap"));
  EXPECT_EQ(0, stage.connects);

  Release();
  Steps(1);
  EXPECT_FALSE(rope->isMoving);
  EXPECT_EQ(1, stage.connects);
  ASSERT_EQ(2u, stage.connectedPoints.size());
  EXPECT_TRUE(VecNear(kAnchor, stage.connectedPoints[0], 1e-5f));
  EXPECT_EQ(Vec2(1, 1.5f), stage.connectedPoints[1]);
  EXPECT_EQ(Vec3(1, 1.5f, -1), HeadObject()->GetTransform().Position());
  EXPECT_TRUE(
      VecNear(geo::DrawnEnd({1, 1.5f}, kAnchor), rope->ropeLine->GetPosition(1).xy(), 1e-5f));
  EXPECT_EQ(RopeController::kGreen, LineColor());
  EXPECT_EQ(1, Audio().PlayCount("rope_unbuckle"));
  EXPECT_EQ(1, firstConnects);
  EXPECT_EQ(Vec3(1, 1.5f, 0), rope->GetLastEndPos());

  // A second release connects again; the first-connect event is spent.
  DragAndRelease({1.1f, 1.5f}, 10);
  EXPECT_EQ(2, stage.connects);
  EXPECT_EQ(1, firstConnects);

  // Dragging out of the zone disconnects.
  Press();
  Steps(1);
  DragTo({-1, 3}, 100);
  EXPECT_EQ(1, stage.disconnects);
  EXPECT_FALSE(rope->atTheEndPos || rope->wasConnected);
  EXPECT_EQ(RopeController::kWhite, LineColor());
  EXPECT_FALSE(anim->GetBool("Trigger"));
  EXPECT_EQ(1, Audio().PlayCount("rope_strap_2"));
}

TEST_F(RopeTest, ConnectingDropsTheBendsThatNoLongerHold) {
  GameObject* peg = Peg({0, 0}, 1);
  struct Case {
    Vec2 zone;
    size_t points;
  };
  // Past the tangent the bend is dropped; below it, it holds.
  const Case cases[] = {{{3, 2}, 2}, {{3, 0}, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zone (" << c.zone.x << ", " << c.zone.y << ")");
    rope->Create({kAnchor.x - 1.2f, kAnchor.y + 0.09f, 1}, {}, true);
    rope->OnRopeCollider(ContactFromRope(*rope, {0, 1}), peg);
    Collider2D* zone = Zone(c.zone);
    rope->OnHeadTrigger(zone);
    rope->OnPointerUp();
    ASSERT_EQ(c.points, stage.connectedPoints.size());
    EXPECT_EQ(c.zone, stage.connectedPoints.back());
    EXPECT_TRUE(VecNear(kAnchor, stage.connectedPoints.front(), 1e-5f));
    EXPECT_EQ(c.points, size_t(rope->ropeLine->PositionCount()));
    rope->OnHeadUntrigger(zone);
    scene.Destroy(&zone->Object());
  }
}

TEST_F(RopeTest, ReleaseOutsideTheZoneLeavesTheHeadWhereItIs) {
  Zone({1, 1.5f});
  DragAndRelease({0, 3});
  EXPECT_EQ(0, stage.connects);
  EXPECT_FALSE(rope->atTheEndPos);
  EXPECT_EQ(RopeController::kWhite, LineColor());
  EXPECT_TRUE(VecNear(Vec2(0, 3), Head(), 0.01f));
  EXPECT_TRUE(VecNear(Head(), rope->positions.back(), 1e-5f));
  // The rope stays put after the release.
  const Vec2 before = Head();
  DragTo({-2, -2}, 30);
  EXPECT_EQ(before, Head());
}

TEST_F(RopeTest, PressWhileFiguresSlideIsIgnoredButItsReleaseConnectsAgain) {
  Zone({1, 1.5f});
  DragAndRelease({1, 1.5f});
  ASSERT_EQ(1, stage.connects);

  stage.moving = true;
  Press();
  Steps(1);
  EXPECT_FALSE(rope->isMoving);
  DragTo({-1, 3}, 20);
  EXPECT_TRUE(VecNear(Vec2(1, 1.5f), Head(), 1e-5f));
  Release();
  Steps(1);
  EXPECT_EQ(2, stage.connects);
  EXPECT_EQ(2, Audio().PlayCount("rope_unbuckle"));

  // A drag of a connected rope pauses while a figure slides.
  stage.moving = false;
  Press();
  Steps(1);
  ASSERT_TRUE(rope->isMoving);
  stage.moving = true;
  DragTo({-1, 3}, 20);
  EXPECT_TRUE(VecNear(Vec2(1, 1.5f), Head(), 1e-5f));
  stage.moving = false;
  Steps(20);
  EXPECT_GT(Vec2::Distance(Head(), {1, 1.5f}), 1.0f);
  Release();
  Steps(1);

  // An inactive rope cannot be picked up at all.
  rope->active = false;
  Press();
  Steps(1);
  EXPECT_FALSE(rope->isMoving);
  Release();
  Steps(1);
}

TEST_F(RopeTest, IdleHintShowsFiveSecondsAfterConnectingForFourSeconds) {
  Zone({1, 1.5f});
  rope->handObj->SetActive(true);  // a tutorial showed the drag hint
  Press();
  Steps(1);
  EXPECT_FALSE(rope->handObj->ActiveSelf());
  DragTo({1, 1.5f}, 150);
  Release();
  Steps(1);
  GameObject* hint = rope->handObj2;
  Steps(240);
  EXPECT_FALSE(hint->ActiveSelf());
  Steps(20);
  EXPECT_TRUE(hint->ActiveSelf());
  Steps(180);
  EXPECT_TRUE(hint->ActiveSelf());
  Steps(30);
  EXPECT_FALSE(hint->ActiveSelf());
  Steps(300);
  EXPECT_FALSE(hint->ActiveSelf());

  // A press hides a shown hint at the next step.
  rope->idleTimer = 0;
  Steps(2);
  ASSERT_TRUE(hint->ActiveSelf());
  Press();
  Steps(2);
  EXPECT_FALSE(hint->ActiveSelf());
}

TEST_F(RopeTest, FastHeadWhooshesAtMostOncePerHalfSecondAndSpinsTheReel) {
  rope->headMoveSpeed = 50;  // the head lands on the finger every step
  Press();
  Steps(1);
  EXPECT_EQ(0, Audio().PlayCount("rope_whoosh"));
  const Vec2 far[2] = {{-3, 3}, {3, 3}};
  for (int i = 0; i < 60; ++i) {
    PointTo(far[i % 2]);
    Steps(1);
    if (i == 23) {
      EXPECT_EQ(1, Audio().PlayCount("rope_whoosh"));
    }
  }
  // 300 units a second for 1.2 s: one whoosh every 0.5 s.
  EXPECT_EQ(3, Audio().PlayCount("rope_whoosh"));
  EXPECT_NE(0.0f, rope->wheelTransform->GetTransform().LocalEulerAngles().z);
}

}  // namespace
}  // namespace tellomi
