// Contact and trigger reports: timing per step, one logical pair per collider pair, ends on
// disable and destroy, and the pairs Box2D itself never creates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "physics/physics_test_util.h"
#include "platform/physics/physics_world.h"

namespace tellomi {
namespace {

using physics_test::Desc;
using physics_test::kDt;
using physics_test::ReportChecker;
using physics_test::Solid;
using physics_test::StepLetters;
using physics_test::Trigger;
using ::testing::MatchesRegex;

// A ground whose top is at y = 0 and a ball above it.
struct Drop {
  // The ground is created before the ball, and the tests rely on that order: the pair is reported
  // with the ground as collider A and the ball as collider B.
  PhysicsWorld world;
  BodyId groundBody, ballBody;
  ColliderId ground, ball;

  // The height is that of the ball's centre. With a radius of 0.5, the default 2 leaves a 1.5 m
  // fall, while 0.5 starts the ball exactly on the surface, so a test can have the pair touching
  // within a few steps.
  explicit Drop(float height = 2, float restitution = 0) {
    groundBody = world.CreateBody(Desc(BodyType::Static, {0, -0.5f}));
    ground = world.AddBox(groundBody, {}, {20, 1}, 0, Solid(100));
    ballBody = world.CreateBody(Desc(BodyType::Dynamic, {0, height}));
    ColliderDesc d = Solid(200);
    // Bounciness is set on the ball alone; the ground keeps what Solid gives it.
    d.restitution = restitution;
    ball = world.AddCircle(ballBody, {}, 0.5f, d);
  }

  // Advances the world and returns what the ground and ball pair reported, step by step: '-' for
  // nothing, one letter for one report, or a bracketed group such as [EB] for several. Each batch
  // goes through the checker right after its Step, because the next Step brings a new batch.
  std::string Run(int steps) {
    std::string letters;
    for (int i = 0; i < steps; ++i) {
      world.Step(kDt);
      checker.Check(world);
      letters += StepLetters(world, ground, ball);
    }
    return letters;
  }

  // Lives as long as the world, so a second Run continues from the pairs that were touching at the
  // end of the first. A fresh checker per Run would meet stays and ends whose begin it had not
  // seen.
  ReportChecker checker;
};

TEST(PhysicsContacts, BeginOnFirstTouchThenStayEveryStepThenEndOnParting) {
  Drop drop;
  // A step is 0.02 s, so 80 steps are 1.6 s. The 1.5 m fall takes about 0.55 s, which leaves
  // dashes at the front and a long run of stays behind the begin.
  std::string letters = drop.Run(80);
  EXPECT_THAT(letters, MatchesRegex("-+BS+")) << letters;
  const size_t firstTouch = letters.find('B');
  // Everything after the first B must be an S, so the number of letters after it equals the number
  // of stays. A single silent step in between would break the equality.
  EXPECT_EQ(letters.size() - firstTouch - 1,
            size_t(std::count(letters.begin(), letters.end(), 'S')));

  // At y = 5 the underside of the ball is 4.5 m above the ground, far more than it can fall in
  // three steps, so the end is followed by silence and not by a new begin.
  drop.world.SetTransform(drop.ballBody, {0, 5}, 0);
  EXPECT_EQ("E--", drop.Run(3));
}

TEST(PhysicsContacts, BeginCarriesPointsNormalTagsAndImpactVelocity) {
  Drop drop;
  const ContactEvent* begin = nullptr;
  // Stops as soon as a begin is found. The pointer refers to an entry of the current batch, so no
  // further Step may run before the checks below have read it.
  for (int i = 0; i < 80 && begin == nullptr; ++i) {
    drop.world.Step(kDt);
    for (const ContactEvent& e : drop.world.Reports()) {
      if (e.kind == ContactKind::ContactBegin) begin = &e;
    }
  }
  ASSERT_NE(nullptr, begin);
  // The ground was created first, so it is A and the normal points up into the ball.
  EXPECT_EQ(drop.ground, begin->colliderA);
  EXPECT_EQ(drop.ball, begin->colliderB);
  EXPECT_EQ(100u, begin->tagA);
  EXPECT_EQ(200u, begin->tagB);
  EXPECT_EQ(drop.groundBody, begin->bodyA);
  EXPECT_EQ(drop.ballBody, begin->bodyB);
  // The count is asserted before points[0] is read. A ball on a flat face touches in a single
  // point, here below its centre at x = 0 on the ground's top.
  ASSERT_EQ(1, begin->pointCount);
  EXPECT_NEAR(0.0f, begin->points[0].x, 1e-3f);
  EXPECT_NEAR(0.0f, begin->points[0].y, 0.05f);
  EXPECT_NEAR(0.0f, begin->normal.x, 1e-4f);
  EXPECT_NEAR(1.0f, begin->normal.y, 1e-4f);
  // Falling 1.5 m gives about 5.4 m/s; the solver has not stopped the ball yet.
  EXPECT_LT(begin->relativeVelocity.y, -4.0f);
}

// With restitution 0.8 the ball leaves the ground at about 4.3 m/s and stays up for roughly 0.9 s,
// or 44 steps. The first landing comes near step 28 and the second near 72, so 150 steps hold the
// two full bounces the pattern asks for.
TEST(PhysicsContacts, BouncingGivesOneBeginAndOneEndPerBounce) {
  Drop drop(2, 0.8f);
  std::string letters = drop.Run(150);
  // S* and not S+, because a bounce may touch for one step only and then go straight from begin to
  // end.
  EXPECT_THAT(letters, MatchesRegex("-+BS*E-+BS*E.*")) << letters;
  // The run may stop while the ball is on the ground. That open contact has a begin without an
  // end, so the pairs still touching are added to the ends.
  EXPECT_EQ(drop.checker.begins, drop.checker.ends + int(drop.checker.Touching()));
}

// A ball rolling along a chain of segments touches segment after segment; Box2D begins and ends
// contacts on the way, the pair stays one logical contact.
TEST(PhysicsContacts, RollingAcrossManySegmentsIsOneContact) {
  PhysicsWorld world;
  BodyId groundBody = world.CreateBody(Desc(BodyType::Static, {}));
  std::vector<Vec2> points;
  // Gives 21 points one metre apart, hence 20 segments, with an inner joint at each whole metre
  // from -9 to 9.
  for (int x = -10; x <= 10; ++x) points.push_back({float(x), 0});
  ColliderId ground = world.AddEdge(groundBody, points, Solid(1));
  BodyId ballBody = world.CreateBody(Desc(BodyType::Dynamic, {-8, 0.5f}));
  ColliderId ball = world.AddCircle(ballBody, {}, 0.5f, Solid(2));
  world.SetVelocity(ballBody, {5, 0});
  ReportChecker checker;
  std::string letters;
  for (int i = 0; i < 150; ++i) {
    world.Step(kDt);
    checker.Check(world);
    letters += StepLetters(world, ground, ball);
  }
  // Starting at -8 and passing 2 means rolling over the ten joints from -7 to 2. Without this
  // check a ball that stopped early would satisfy the letter pattern too.
  EXPECT_GT(world.GetPosition(ballBody).x, 2.0f) << "must cross several joints";
  // The ball starts exactly at touching distance, so the first step may be silent. After the begin
  // no E is allowed, since an E at a joint would mean that a change of segment leaked out as a
  // change of contact.
  EXPECT_THAT(letters, MatchesRegex("-?BS+")) << letters;
}

TEST(PhysicsContacts, EdgesCollideFromEitherSide) {
  // The sign mirrors the start position, the velocity and the final check. Gravity is zero, so the
  // approach from below is not slowed and both passes run at the same speed.
  for (float side : {1.0f, -1.0f}) {
    SCOPED_TRACE(side);
    PhysicsWorld world(Vec2{0, 0});
    BodyId lineBody = world.CreateBody(Desc(BodyType::Static, {}));
    const Vec2 points[] = {{-2, 0}, {0, 0.2f}, {2, 0}};
    ColliderId line = world.AddEdge(lineBody, points, Solid(1));
    BodyId ballBody = world.CreateBody(Desc(BodyType::Dynamic, {0.5f, 2 * side}));
    ColliderId ball = world.AddCircle(ballBody, {}, 0.25f, Solid(2));
    world.SetVelocity(ballBody, {0, -5 * side});
    std::string letters;
    for (int i = 0; i < 30; ++i) {
      world.Step(kDt);
      letters += StepLetters(world, line, ball);
    }
    EXPECT_NE(std::string::npos, letters.find('B')) << letters;
    // The ball covers 0.1 m per step, so 30 unobstructed steps would carry it from 2 to -1 on the
    // chosen side's axis. A positive product therefore shows that the line stopped it.
    EXPECT_GT(world.GetPosition(ballBody).y * side, 0.0f) << "stayed on its side";
  }
}

// Every way of switching one side off ends the pair in the next batch; switching it back on
// while still overlapping begins it again.
TEST(PhysicsContacts, DisableOrDestroyEndsAndReEnableBeginsAgain) {
  enum class Action {
    DisableBall,
    DisableGround,
    DisableBallBody,
    DestroyBall,
    DestroyGround,
    DestroyBallBody
  };
  struct Case {
    const char* name;
    Action action;
    // Makes the ground collider the trigger, never the ball. That is why the trigger rows use the
    // ground actions for the zone and the ball body actions for its visitor.
    bool trigger;
  };
  const Case cases[] = {
      {"disable ball collider", Action::DisableBall, false},
      {"disable ground collider", Action::DisableGround, false},
      {"disable ball body", Action::DisableBallBody, false},
      {"destroy ball collider", Action::DestroyBall, false},
      {"destroy ground collider", Action::DestroyGround, false},
      {"destroy ball body", Action::DestroyBallBody, false},
      {"disable trigger", Action::DisableGround, true},
      {"disable body in trigger", Action::DisableBallBody, true},
      {"destroy trigger", Action::DestroyGround, true},
      {"destroy body in trigger", Action::DestroyBallBody, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld world;
    BodyId groundBody = world.CreateBody(Desc(BodyType::Static, {0, -0.5f}));
    ColliderId ground =
        world.AddBox(groundBody, {}, {20, 1}, 0, c.trigger ? Trigger(100) : Solid(100));
    // In the trigger case the ball floats partly inside the zone.
    BodyId ballBody =
        world.CreateBody(Desc(BodyType::Dynamic, {0, c.trigger ? 0.2f : 0.5f}, c.trigger ? 0 : 1));
    ColliderId ball = world.AddCircle(ballBody, {}, 0.5f, Solid(200));
    ReportChecker checker;
    for (int i = 0; i < 10; ++i) {
      world.Step(kDt);
      checker.Check(world);
    }
    // Checks that the pair is in its steady state before the action. Otherwise the single report
    // expected afterwards could be missing just because the two never met.
    ASSERT_EQ(c.trigger ? "T" : "S", StepLetters(world, ground, ball));

    switch (c.action) {
      case Action::DisableBall:
        world.SetColliderEnabled(ball, false);
        break;
      case Action::DisableGround:
        world.SetColliderEnabled(ground, false);
        break;
      case Action::DisableBallBody:
        world.SetEnabled(ballBody, false);
        break;
      case Action::DestroyBall:
        world.DestroyCollider(ball);
        break;
      case Action::DestroyGround:
        world.DestroyCollider(ground);
        break;
      case Action::DestroyBallBody:
        world.DestroyBody(ballBody);
        break;
    }
    world.Step(kDt);
    checker.Check(world);
    // The change itself is reported by the next Step, and the batch must hold this end and nothing
    // else: no stay beside it and no second end.
    ASSERT_EQ(1u, world.Reports().size());
    const ContactEvent& end = world.Reports()[0];
    EXPECT_EQ(c.trigger ? ContactKind::TriggerExit : ContactKind::ContactEnd, end.kind);
    // Ids and tags have to be complete even when the collider or its body is already destroyed, so
    // they must come from what was kept about the pair and not from the live objects.
    EXPECT_EQ(ground, end.colliderA);
    EXPECT_EQ(ball, end.colliderB);
    EXPECT_EQ(100u, end.tagA);
    EXPECT_EQ(200u, end.tagB);
    // An end is reported once; the following batch must be silent about the pair. This Step also
    // replaces the batch that the reference above points into, so that reference is not used
    // again.
    world.Step(kDt);
    EXPECT_EQ("-", StepLetters(world, ground, ball));

    switch (c.action) {
      case Action::DisableBall:
        world.SetColliderEnabled(ball, true);
        break;
      case Action::DisableGround:
        world.SetColliderEnabled(ground, true);
        break;
      case Action::DisableBallBody:
        world.SetEnabled(ballBody, true);
        break;
      // Destroyed colliders and bodies cannot be switched back on. The continue leaves the switch
      // and moves on to the next row of the table, skipping the begin check below.
      default:
        continue;
    }
    world.Step(kDt);
    checker.Check(world);
    EXPECT_EQ(c.trigger ? "N" : "B", StepLetters(world, ground, ball));
  }
}

// The pair overlaps both before and after, but switching off still cuts the old contact. Comparing
// only the overlap at the two steps would give "SS"; the expected batch holds the end first, then
// the new begin, and the next step is a plain stay.
TEST(PhysicsContacts, DisableAndEnableBetweenTwoStepsEndsAndBeginsInOneBatch) {
  Drop drop(0.5f);
  drop.Run(5);
  drop.world.SetColliderEnabled(drop.ball, false);
  drop.world.SetColliderEnabled(drop.ball, true);
  EXPECT_EQ("[EB]S", drop.Run(2));
}

// The plank's two boxes are 0.5 high around y = 0.25, so both rest on the ground from the start.
// Being on one body they do not collide with each other, which leaves exactly two pairs.
TEST(PhysicsContacts, DestroyedBodyWithManyPairsEndsEachOnce) {
  PhysicsWorld world;
  BodyId groundBody = world.CreateBody(Desc(BodyType::Static, {0, -0.5f}));
  world.AddBox(groundBody, {}, {20, 1}, 0, Solid(1));
  BodyId plank = world.CreateBody(Desc(BodyType::Dynamic, {0, 0.25f}));
  world.AddBox(plank, {-1, 0}, {1, 0.5f}, 0, Solid(2));
  world.AddBox(plank, {1, 0}, {1, 0.5f}, 0, Solid(3));
  ReportChecker checker;
  for (int i = 0; i < 10; ++i) {
    world.Step(kDt);
    checker.Check(world);
  }
  ASSERT_EQ(2u, checker.Touching());
  world.DestroyBody(plank);
  // The handle turns invalid and the collider count drops at once, before any Step. Only the end
  // reports wait for the next batch.
  EXPECT_FALSE(world.IsValid(plank));
  EXPECT_EQ(1u, world.ColliderCount());
  world.Step(kDt);
  checker.Check(world);
  EXPECT_EQ(2u, world.Reports().size());
  EXPECT_EQ(0u, checker.Touching());
}

// Box2D drops a body's contacts when its type changes and makes none between kinematic and static.
// The pair must therefore pass from Box2D's contacts to the world's own overlap test and back
// without an E or B showing.
TEST(PhysicsContacts, ChangingBodyTypeKeepsTheContact) {
  Drop drop(0.5f);
  drop.Run(5);
  drop.world.SetType(drop.ballBody, BodyType::Kinematic);
  EXPECT_EQ("SS", drop.Run(2));
  drop.world.SetType(drop.ballBody, BodyType::Dynamic);
  EXPECT_EQ("SS", drop.Run(2));
}

// A ball crossing a zone at constant speed: whichever side is the trigger, the ball is not
// deflected and the pair reports enter, stay every step, exit.
TEST(PhysicsContacts, TriggerEnterStayExit) {
  struct Case {
    const char* name;
    bool ballTrigger, zoneTrigger;
  };
  const Case cases[] = {
      {"solid ball, trigger zone", false, true},
      {"trigger ball, solid zone", true, false},
      {"trigger ball, trigger zone", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld world;
    BodyId zoneBody = world.CreateBody(Desc(BodyType::Static, {}));
    // The zone spans x from -1 to 1, so the ball of radius 0.25 overlaps it while its centre is
    // between -1.25 and 1.25. It starts at -3 and ends near 3 after 60 steps, so both ends of the
    // run are silent.
    ColliderId zone = world.AddBox(zoneBody, {}, {2, 2}, 0, c.zoneTrigger ? Trigger(1) : Solid(1));
    BodyId ballBody = world.CreateBody(Desc(BodyType::Dynamic, {-3, 0}, 0));
    ColliderId ball = world.AddCircle(ballBody, {}, 0.25f, c.ballTrigger ? Trigger(2) : Solid(2));
    world.SetVelocity(ballBody, {5, 0});
    ReportChecker checker;
    std::string letters;
    for (int i = 0; i < 60; ++i) {
      world.Step(kDt);
      checker.Check(world);
      letters += StepLetters(world, zone, ball);
    }
    EXPECT_THAT(letters, MatchesRegex("-+NT+X-+")) << letters;
    // Zone 2.5 m wide with the ball, 0.1 m per step.
    const auto stays = std::count(letters.begin(), letters.end(), 'T');
    // 2.5 m at 0.1 m per step is about 25 overlapping steps. The first is reported as N, which
    // leaves 24 stays; the tolerance covers the exact step of entry and exit.
    EXPECT_NEAR(24, stays, 2);
    // Compared exactly, because no impulse, gravity or damping may change the speed of a ball that
    // only passes through a trigger pair.
    EXPECT_EQ(5.0f, world.GetVelocity(ballBody).x);
    EXPECT_EQ(0.0f, world.GetVelocity(ballBody).y);
  }
}

// Box2D creates no contact at all between two bodies that are both static or kinematic; these
// are the pairs the game still needs to hear about.
TEST(PhysicsContacts, PairsBox2DSkipsAreStillReported) {
  // Command moves the body through MovePosition, so the step carries it to the target. Teleport
  // places it with SetTransform before the step, which gives it no travel to detect.
  enum class Move { Command, Teleport };
  struct Case {
    const char* name;
    BodyType moverType;
    bool moverFrozen, moverTrigger;
    BodyType zoneType;
    bool zoneTrigger;
    Move move;
    const char* expected;
  };
  const Case cases[] = {
      {"kinematic against static obstacle", BodyType::Kinematic, false, false, BodyType::Static,
       false, Move::Command, "-+BS+E-+"},
      {"frozen dynamic against static obstacle", BodyType::Dynamic, true, false, BodyType::Static,
       false, Move::Command, "-+BS+E-+"},
      {"frozen dynamic teleported against static obstacle", BodyType::Dynamic, true, false,
       BodyType::Static, false, Move::Teleport, "-+BS+E-+"},
      {"kinematic against kinematic obstacle", BodyType::Kinematic, false, false,
       BodyType::Kinematic, false, Move::Command, "-+BS+E-+"},
      {"commanded kinematic trigger against static trigger", BodyType::Kinematic, false, true,
       BodyType::Static, true, Move::Command, "-+NT+X-+"},
      {"teleported static body against static trigger", BodyType::Static, false, false,
       BodyType::Static, true, Move::Teleport, "-+NT+X-+"},
      {"teleported kinematic body against static trigger", BodyType::Kinematic, false, false,
       BodyType::Static, true, Move::Teleport, "-+NT+X-+"},
      {"teleported kinematic body against kinematic trigger", BodyType::Kinematic, false, false,
       BodyType::Kinematic, true, Move::Teleport, "-+NT+X-+"},
      {"teleported dynamic body against static trigger", BodyType::Dynamic, false, false,
       BodyType::Static, true, Move::Teleport, "-+NT+X-+"},
      {"teleported kinematic trigger against static obstacle", BodyType::Kinematic, false, true,
       BodyType::Static, false, Move::Teleport, "-+NT+X-+"},
      // Two static solids never report, as no engine moves them into each other.
      {"teleported static solid against static solid", BodyType::Static, false, false,
       BodyType::Static, false, Move::Teleport, "-+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld world;
    BodyId zoneBody = world.CreateBody(Desc(c.zoneType, {}));
    ColliderId zone = world.AddBox(zoneBody, {}, {1, 1}, 0, c.zoneTrigger ? Trigger(1) : Solid(1));
    BodyDesc md = Desc(c.moverType, {-3, 0}, 0);
    // Freezing both axes makes a dynamic body immovable for the solver, so it behaves towards
    // static obstacles like a kinematic one and needs the same reporting.
    md.freezeX = md.freezeY = c.moverFrozen;
    BodyId moverBody = world.CreateBody(md);
    ColliderId mover =
        world.AddBox(moverBody, {}, {1, 1}, 0, c.moverTrigger ? Trigger(2) : Solid(2));
    ReportChecker checker;
    std::string letters;
    for (int i = 1; i <= 60; ++i) {
      // The target is computed from the step number, so no error adds up over the run. It goes
      // from -2.9 to 3, and the two 1 m boxes overlap while it lies between -1 and 1, with clear
      // steps on both sides.
      const Vec2 target{-3 + 0.1f * float(i), 0};
      if (c.move == Move::Command) {
        world.MovePosition(moverBody, target);
      } else {
        world.SetTransform(moverBody, target, 0);
      }
      world.Step(kDt);
      checker.Check(world);
      letters += StepLetters(world, zone, mover);
      // Nothing may deflect the mover, nor shove the obstacle.
      ASSERT_NEAR(target.x, world.GetPosition(moverBody).x, 1e-4f) << i;
      ASSERT_EQ(0.0f, world.GetPosition(moverBody).y) << i;
      ASSERT_EQ(Vec2{}, world.GetPosition(zoneBody)) << i;
    }
    EXPECT_THAT(letters, MatchesRegex(c.expected)) << letters;
  }
}

TEST(PhysicsContacts, OwnOverlapPairsCarryContactPoints) {
  PhysicsWorld world;
  BodyId wallBody = world.CreateBody(Desc(BodyType::Static, {}));
  ColliderId wall = world.AddBox(wallBody, {}, {1, 4}, 0, Solid(1));
  // The ball's right side starts at -0.7, 0.2 m short of the wall's face at -0.5. The move to
  // -0.95 brings it to -0.45, an overlap of 0.05, so this single step must produce the begin.
  BodyId moverBody = world.CreateBody(Desc(BodyType::Kinematic, {-1.2f, 0}));
  ColliderId mover = world.AddCircle(moverBody, {}, 0.5f, Solid(2));
  world.MovePosition(moverBody, {-0.95f, 0});
  world.Step(kDt);
  ASSERT_EQ("B", physics_test::StepLetters(world, wall, mover));
  const ContactEvent& e = world.Reports()[0];
  ASSERT_EQ(wall, e.colliderA);
  // Box2D makes no manifold for a kinematic body against a static one, so point and normal must be
  // worked out separately. They follow the same convention: the normal points from A to B.
  ASSERT_EQ(1, e.pointCount);
  EXPECT_NEAR(-1.0f, e.normal.x, 1e-4f);  // from the wall towards the ball on its left
  EXPECT_NEAR(-0.5f, e.points[0].x, 0.05f);
  EXPECT_NEAR(0.0f, e.points[0].y, 1e-4f);
}

TEST(PhysicsContacts, LayerMatrixAndMasksDecideWhoCollides) {
  struct Case {
    const char* name;
    int groundLayer, boxLayer;
    // Each mask has one bit per layer, and both sides must accept the other. ~1u clears bit 0 and
    // so refuses the ground's layer 0; ~2u clears bit 1 and refuses the box's layer 1.
    uint32_t groundMask, boxMask;
    int offA, offB;  // layer pair switched off, -1 for none
    bool collide;
  };
  constexpr uint32_t kAll = kAllLayers;
  const Case cases[] = {
      {"default", 0, 1, kAll, kAll, -1, -1, true},
      {"matrix off", 0, 1, kAll, kAll, 0, 1, false},
      {"matrix off, other order", 0, 1, kAll, kAll, 1, 0, false},
      {"unrelated pair off", 0, 1, kAll, kAll, 0, 2, true},
      {"same layer off", 3, 3, kAll, kAll, 3, 3, false},
      {"high layers", 31, 30, kAll, kAll, -1, -1, true},
      {"high layers off", 31, 30, kAll, kAll, 30, 31, false},
      {"box mask drops ground", 0, 1, kAll, ~1u, -1, -1, false},
      {"ground mask drops box", 0, 1, ~2u, kAll, -1, -1, false},
      {"masks name each other", 4, 5, 1u << 5, 1u << 4, -1, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld world;
    if (c.offA >= 0) {
      world.SetLayerCollision(c.offA, c.offB, false);
      // Written in one order and read back in the other, since a layer pair has no direction.
      EXPECT_FALSE(world.GetLayerCollision(c.offB, c.offA));
    }
    BodyId groundBody = world.CreateBody(Desc(BodyType::Static, {0, -0.5f}));
    ColliderDesc gd = Solid(1, c.groundLayer);
    gd.collisionMask = c.groundMask;
    world.AddBox(groundBody, {}, {20, 1}, 0, gd);
    BodyId box = world.CreateBody(Desc(BodyType::Dynamic, {0, 1}));
    ColliderDesc bd = Solid(2, c.boxLayer);
    bd.collisionMask = c.boxMask;
    world.AddBox(box, {}, {1, 1}, 0, bd);
    bool reported = false;
    for (int i = 0; i < 80; ++i) {
      world.Step(kDt);
      // The world holds only these two colliders, so a non-empty batch in any step is a report
      // about this pair.
      reported = reported || !world.Reports().empty();
    }
    // The box is 1 m high and rests with its centre at 0.5. If the layers keep it apart from the
    // ground, it falls for 1.6 s and ends far below, so 0.4 separates the two outcomes clearly.
    EXPECT_EQ(c.collide, world.GetPosition(box).y > 0.4f) << world.GetPosition(box).y;
    EXPECT_EQ(c.collide, reported);
  }
}

// Both pairs join layers 6 and 7: two triggers on a static and a kinematic body, which Box2D does
// not pair, and two solids that it does. One switch must therefore end contacts from both sources.
TEST(PhysicsContacts, SwitchingALayerPairOffEndsTouchingPairs) {
  PhysicsWorld world;
  BodyId zoneBody = world.CreateBody(Desc(BodyType::Static, {}));
  ColliderId zone = world.AddBox(zoneBody, {}, {2, 2}, 0, Trigger(1, 6));
  BodyId headBody = world.CreateBody(Desc(BodyType::Kinematic, {}));
  ColliderId head = world.AddCircle(headBody, {}, 0.2f, Trigger(2, 7));
  BodyId groundBody = world.CreateBody(Desc(BodyType::Static, {0, -1.5f}));
  ColliderId ground = world.AddBox(groundBody, {}, {20, 1}, 0, Solid(3, 6));
  BodyId ballBody = world.CreateBody(Desc(BodyType::Dynamic, {5, -0.5f}));
  ColliderId ball = world.AddCircle(ballBody, {}, 0.5f, Solid(4, 7));
  for (int i = 0; i < 5; ++i) world.Step(kDt);
  ASSERT_EQ("T", StepLetters(world, zone, head));
  ASSERT_EQ("S", StepLetters(world, ground, ball));

  world.SetLayerCollision(7, 6, false);
  world.Step(kDt);
  EXPECT_EQ("X", StepLetters(world, zone, head));
  EXPECT_EQ("E", StepLetters(world, ground, ball));
  world.SetLayerCollision(6, 7, true);
  world.Step(kDt);
  // The head has not moved and still lies inside the zone, so allowing the layers again must
  // report a new enter although no shape came any closer.
  EXPECT_EQ("N", StepLetters(world, zone, head));
}

// Many bodies piling up: the reports must keep the protocol for every pair, and agree with what
// is actually touching at the end.
TEST(PhysicsContacts, PileKeepsTheProtocolForEveryPair) {
  PhysicsWorld world;
  BodyId bin = world.CreateBody(Desc(BodyType::Static, {}));
  const Vec2 outline[] = {{-3, 6}, {-3, 0}, {3, 0}, {3, 6}};
  world.AddEdge(bin, outline, Solid(1));
  BodyId zone = world.CreateBody(Desc(BodyType::Static, {0, 1}));
  // The zone fills the lower 2 m of the bin from wall to wall. Its sides and bottom lie on the
  // edge's segments, which makes zone and bin a lasting pair that counts in the totals below.
  world.AddBox(zone, {}, {6, 2}, 0, Trigger(2));
  std::vector<BodyId> bodies;
  for (int i = 0; i < 40; ++i) {
    // Nine columns 0.6 m apart, with rows 0.7 m apart. Boxes and balls alternate along both; a
    // turned box reaches at most 0.32 m and a ball 0.25, so neighbours start without overlap and
    // nothing is pushed apart.
    BodyId b = world.CreateBody(
        Desc(BodyType::Dynamic, {-2.4f + 0.6f * float(i % 9), 1 + 0.7f * float(i / 9)}));
    if (i % 2) {
      world.AddCircle(b, {}, 0.25f, Solid(10 + uint64_t(i)));
    } else {
      world.AddBox(b, {}, {0.45f, 0.45f}, float(i * 7), Solid(10 + uint64_t(i)));
    }
    bodies.push_back(b);
  }
  ReportChecker checker;
  for (int i = 0; i < 300; ++i) {
    world.Step(kDt);
    checker.Check(world);
  }
  EXPECT_GT(checker.Touching(), 40u);
  // Tear it down: every pair still touching ends exactly once.
  for (BodyId b : bodies) world.DestroyBody(b);
  world.Step(kDt);
  checker.Check(world);
  // Only the zone against the bin walls is left.
  EXPECT_EQ(1u, checker.Touching());
  // Over the whole run each begin has been matched by an end, except for the one pair that
  // remains.
  EXPECT_EQ(checker.begins, checker.ends + 1);
}

}  // namespace
}  // namespace tellomi

namespace tellomi {
namespace {

// A rope-like edge redrawn in place under a resting ball: the ball rides it with one unbroken
// contact, and the moved edge is where queries find it.
TEST(PhysicsContacts, EdgeMovedInPlaceKeepsItsContact) {
  PhysicsWorld world;
  BodyId lineBody = world.CreateBody(Desc(BodyType::Kinematic, {}));
  std::vector<Vec2> points = {{-2, 0}, {0, 0}, {2, 0}};
  ColliderId line = world.AddEdge(lineBody, points, Solid(1));
  BodyId ballBody = world.CreateBody(Desc(BodyType::Dynamic, {0, 0.25f}));
  ColliderId ball = world.AddCircle(ballBody, {}, 0.25f, Solid(2));
  std::string letters;
  for (int i = 0; i < 60; ++i) {
    // The first 20 steps leave the edge alone so that the contact is established before it moves.
    if (i >= 20) {
      // The edge rises 1 cm per step, from 0 at step 20 to 0.39 at step 59. The last point is 0.02
      // higher, so the line also tilts and the change is more than a plain shift.
      const float y = 0.01f * float(i - 20);
      points = {{-2, y}, {0, y}, {2, y + 0.02f}};
      ASSERT_TRUE(world.SetEdgePoints(line, points)) << i;
    }
    world.Step(kDt);
    letters += StepLetters(world, line, ball);
  }
  EXPECT_THAT(letters, MatchesRegex("-?BS+")) << letters;
  // On an edge at 0.39 the ball's centre is near 0.64. It began at 0.25, so passing 0.45 shows
  // that it was carried and did not sink through.
  EXPECT_GT(world.GetPosition(ballBody).y, 0.45f) << "lifted with the edge";
  // Cast straight down at x = 1.5, to the side of the ball. The edge there is at about 0.39 plus
  // three quarters of 0.02, or 0.405; a query still using the old points would hit at 0.
  auto hit = world.RayCast({1.5f, 2}, {0, -1}, 5);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->point.y, 0.39f, 0.02f);

  // Only the same number of points moves in place; a loop or another shape never does.
  const Vec2 four[] = {{-2, 0}, {-1, 0}, {1, 0}, {2, 0}};
  // These are refused in turn because there are four points in place of three, because the
  // collider is a circle, and because the default id names no collider.
  EXPECT_FALSE(world.SetEdgePoints(line, four));
  EXPECT_FALSE(world.SetEdgePoints(ball, points));
  EXPECT_FALSE(world.SetEdgePoints(ColliderId{}, points));
}

}  // namespace
}  // namespace tellomi
