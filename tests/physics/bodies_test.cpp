// Bodies: commanded moves, frozen axes, mass, shapes, joints, effectors and determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics/physics_test_util.h"
#include "platform/physics/physics_world.h"

namespace tellomi {
namespace {

using physics_test::Desc;
using physics_test::kDt;
using physics_test::Solid;
using physics_test::StepLetters;
using physics_test::Trigger;

// These tests drive a PhysicsWorld directly, without a scene: they create bodies, attach
// colliders, give commands, step by kDt and read back the state. Each test owns its world, so
// nothing carries over. Contacts are read through StepLetters, which gives the last step's letters
// for one pair of colliders: B when touching begins, S while it lasts, N when a trigger is
// entered. Box sizes are full widths, so this floor, 1 high and centred at -0.5, has its top at y
// = 0.
BodyId Ground(PhysicsWorld& world, ColliderId* collider = nullptr) {
  BodyId g = world.CreateBody(Desc(BodyType::Static, {0, -0.5f}));
  ColliderId c = world.AddBox(g, {}, {40, 1}, 0, Solid(1));
  if (collider) *collider = c;
  return g;
}

// The pusher goes from x = -1 to 2 in steps of 0.05 and meets the crate when it reaches x = 0.
// With half widths of 0.5 on both, the crate ends near x = 3, and the check at 2.9 leaves room for
// slight overlap.
TEST(PhysicsMoves, KinematicMoveLandsOnTargetAndPushesWhatIsInTheWay) {
  PhysicsWorld world;
  Ground(world);
  BodyId crate = world.CreateBody(Desc(BodyType::Dynamic, {1, 0.5f}));
  world.AddBox(crate, {}, {1, 1}, 0, Solid(2));
  BodyId pusher = world.CreateBody(Desc(BodyType::Kinematic, {-1, 0.55f}));
  world.AddBox(pusher, {}, {1, 1}, 0, Solid(3));
  for (int i = 1; i <= 60; ++i) {
    const Vec2 target{-1 + 0.05f * float(i), 0.55f};
    world.MovePosition(pusher, target);
    world.Step(kDt);
    // Exact equality is meant: a commanded kinematic body must end on the target itself, with no
    // rounding error building up over the 60 moves.
    ASSERT_EQ(target, world.GetPosition(pusher)) << i;
    ASSERT_EQ(Vec2{}, world.GetVelocity(pusher)) << "the commanded velocity is temporary";
  }
  EXPECT_GT(world.GetPosition(crate).x, 2.9f) << "pushed ahead of the pusher at x = 2";
}

// A commanded turn replaces the body's own spin for one step and then gives it back. The body ends
// at 45, without the share that 10 degrees a second would have added, and still has its 10
// afterwards.
TEST(PhysicsMoves, KinematicRotationLandsOnTarget) {
  PhysicsWorld world;
  BodyId b = world.CreateBody(Desc(BodyType::Kinematic, {}));
  world.AddBox(b, {}, {2, 0.2f}, 0, Solid(1));
  world.SetAngularVelocity(b, 10);
  world.MoveRotation(b, 45);
  world.Step(kDt);
  EXPECT_NEAR(45.0f, world.GetAngle(b), 1e-4f);
  EXPECT_NEAR(10.0f, world.GetAngularVelocity(b), 1e-4f);
  // A turn and a move given before the same step must both arrive; neither may cancel the other.
  world.MoveRotation(b, -30);
  world.MovePosition(b, {1, 1});
  world.Step(kDt);
  EXPECT_NEAR(-30.0f, world.GetAngle(b), 1e-4f);
  EXPECT_EQ((Vec2{1, 1}), world.GetPosition(b));
}

// For the step of the move, the body's own velocity, gravity and damping have no say in where it
// lands. Afterwards the velocity is exactly the (0, 2) it had before.
TEST(PhysicsMoves, DynamicMoveReachesAFreeTargetAndKeepsItsVelocity) {
  struct Case {
    const char* name;
    float damping;
    bool offCentre;
  };
  const Case cases[] = {{"plain", 0, false}, {"damped", 3, false}, {"centre off origin", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld world;
    BodyDesc d = Desc(BodyType::Dynamic, {});
    d.linearDamping = c.damping;
    BodyId b = world.CreateBody(d);
    // In the last case the centre of mass is at (1, 0) while the body's position is its origin.
    // The move must bring the origin to the target, not the centre of mass.
    world.AddBox(b, c.offCentre ? Vec2{1, 0} : Vec2{}, {1, 1}, 0, Solid(1));
    world.SetVelocity(b, {0, 2});
    world.MovePosition(b, {1, -1});
    world.Step(kDt);
    EXPECT_NEAR(1.0f, world.GetPosition(b).x, 1e-4f);
    EXPECT_NEAR(-1.0f, world.GetPosition(b).y, 1e-4f);
    EXPECT_EQ((Vec2{0, 2}), world.GetVelocity(b));
  }
}

// A dynamic body is moved through the solver, so obstacles still count. The wall's face is at x =
// 1.5 and the ball's radius is 0.5, so it stops near x = 1 although the targets run on to x = 3.
TEST(PhysicsMoves, DynamicMoveIsStoppedByAWall) {
  PhysicsWorld world;
  BodyId wall = world.CreateBody(Desc(BodyType::Static, {2, 0}));
  world.AddBox(wall, {}, {1, 4}, 0, Solid(1));
  BodyId ball = world.CreateBody(Desc(BodyType::Dynamic, {}, 0));
  world.AddCircle(ball, {}, 0.5f, Solid(2));
  for (int i = 1; i <= 30; ++i) {
    world.MovePosition(ball, {0.1f * float(i), 0});
    world.Step(kDt);
  }
  EXPECT_LT(world.GetPosition(ball).x, 1.05f);
  EXPECT_GT(world.GetPosition(ball).x, 0.9f);
}

// A step of no length must neither carry out the move nor drop it: the body is still at the origin
// after it, and the next real step takes it to the target.
TEST(PhysicsMoves, ZeroStepKeepsThePendingMove) {
  PhysicsWorld world;
  BodyId b = world.CreateBody(Desc(BodyType::Kinematic, {}));
  world.AddCircle(b, {}, 0.5f, Solid(1));
  world.MovePosition(b, {1, 0});
  world.Step(0);
  EXPECT_EQ(Vec2{}, world.GetPosition(b));
  world.Step(kDt);
  EXPECT_EQ((Vec2{1, 0}), world.GetPosition(b));
  // A body destroyed with a move pending is simply forgotten.
  world.MovePosition(b, {2, 0});
  world.DestroyBody(b);
  world.Step(kDt);
  EXPECT_EQ(0u, world.BodyCount());
}

TEST(PhysicsMoves, TeleportIsImmediateAndWakesSleepers) {
  PhysicsWorld world;
  ColliderId ground;
  Ground(world, &ground);
  BodyId ball = world.CreateBody(Desc(BodyType::Dynamic, {0, 0.5f}));
  ColliderId ballCollider = world.AddCircle(ball, {}, 0.5f, Solid(2));
  for (int i = 0; i < 200; ++i) world.Step(kDt);
  // The ball has to be asleep here, or the rest would not show that the teleport wakes it.
  ASSERT_FALSE(world.IsAwake(ball));
  // A static zone teleported onto the sleeping ball.
  BodyId zone = world.CreateBody(Desc(BodyType::Static, {10, 10}));
  ColliderId zoneCollider = world.AddBox(zone, {}, {2, 2}, 0, Trigger(3));
  // The new position can be read at once, before any step. The contact itself is found in the next
  // step, and only if the sleeping ball is woken.
  world.SetTransform(zone, {0, 0.5f}, 0);
  EXPECT_EQ((Vec2{0, 0.5f}), world.GetPosition(zone));
  world.Step(kDt);
  EXPECT_EQ("N", StepLetters(world, zoneCollider, ballCollider));
  // Waking must not restart the ground contact: it goes on as a stay, not as a new begin.
  EXPECT_EQ("S", StepLetters(world, ground, ballCollider));
}

// A ball rolls at a box frozen on both axes: the box holds its place exactly, as if static, and
// the contact is still reported.
TEST(PhysicsFreeze, FrozenBodyIsNeverPushedButReportsContacts) {
  PhysicsWorld world;
  BodyDesc d = Desc(BodyType::Dynamic, {0, 0});
  d.freezeX = d.freezeY = true;
  BodyId box = world.CreateBody(d);
  ColliderId boxCollider = world.AddBox(box, {}, {1, 1}, 0, Solid(1));
  BodyId ball = world.CreateBody(Desc(BodyType::Dynamic, {3, 0}, 0));
  ColliderDesc bd = Solid(2);
  bd.restitution = 0.5f;
  bd.density = 50;  // far heavier than the box
  ColliderId ballCollider = world.AddCircle(ball, {}, 0.5f, bd);
  world.SetVelocity(ball, {-5, 0});
  std::string letters;
  for (int i = 0; i < 60; ++i) {
    world.Step(kDt);
    letters += StepLetters(world, boxCollider, ballCollider);
    // The comparison is exact, so not even a tiny drift that is corrected later would pass.
    ASSERT_EQ(Vec2{}, world.GetPosition(box)) << i;
  }
  EXPECT_NE(std::string::npos, letters.find('B')) << letters;
  // The ball comes in at 5 with a restitution of 0.5, so an immovable box sends it back at about
  // 2.5. A box that gave way would take up much of that from a ball this heavy.
  EXPECT_GT(world.GetVelocity(ball).x, 2.0f) << "bounced off as from a wall";
  EXPECT_NEAR(1.0f, world.GetMass(box), 1e-5f) << "the solver's mass stays hidden";

  // Freezing can be lifted at run time, and gravity then acts on the body again without it being
  // made anew.
  world.SetFreeze(box, false, false);
  for (int i = 0; i < 10; ++i) world.Step(kDt);
  EXPECT_LT(world.GetPosition(box).y, -0.1f) << "free again, it falls";
}

// Gravity and an upward impulse both act on the frozen axis and must leave y at exactly 0, while
// the ball's hit still drives the box to the left.
TEST(PhysicsFreeze, OneFrozenAxisStillMovesAlongTheOther) {
  PhysicsWorld world;
  BodyDesc d = Desc(BodyType::Dynamic, {0, 0});
  d.freezeY = true;
  BodyId box = world.CreateBody(d);
  world.AddBox(box, {}, {1, 1}, 0, Solid(1));
  BodyId ball = world.CreateBody(Desc(BodyType::Dynamic, {3, 0}, 0));
  world.AddCircle(ball, {}, 0.5f, Solid(2));
  world.SetVelocity(ball, {-5, 0});
  world.AddImpulse(box, {0, 3});
  for (int i = 0; i < 60; ++i) {
    world.Step(kDt);
    ASSERT_EQ(0.0f, world.GetPosition(box).y) << i;
  }
  EXPECT_LT(world.GetPosition(box).x, -0.5f);
}

// The box's lower edge is at -0.2, so it sits 0.2 deep in the ground. The solver would normally
// push it out, but both axes are frozen, so it has to stay where it was put.
TEST(PhysicsFreeze, FrozenBodyInsideAnObstacleStaysAndKeepsReporting) {
  PhysicsWorld world;
  ColliderId ground;
  Ground(world, &ground);
  BodyDesc d = Desc(BodyType::Dynamic, {0, 0.3f});
  d.freezeX = d.freezeY = true;
  BodyId box = world.CreateBody(d);
  ColliderId boxCollider = world.AddBox(box, {}, {1, 1}, 0, Solid(2));
  std::string letters;
  for (int i = 0; i < 20; ++i) {
    world.Step(kDt);
    letters += StepLetters(world, ground, boxCollider);
  }
  EXPECT_EQ((Vec2{0, 0.3f}), world.GetPosition(box));
  // Twenty steps give one begin and nineteen stays. A contact that flickered would show an end or
  // a second begin.
  EXPECT_EQ("BSSSSSSSSSSSSSSSSSSS", letters);
}

// Things resting on a frozen platform must rest as on the ground, without creeping or jitter.
TEST(PhysicsFreeze, BodiesRestQuietlyOnAFrozenPlatform) {
  for (bool bothAxes : {true, false}) {
    SCOPED_TRACE(bothAxes ? "x and y frozen" : "y frozen");
    PhysicsWorld world;
    BodyDesc d = Desc(BodyType::Dynamic, {0, 0});
    d.freezeY = true;
    d.freezeX = bothAxes;
    // With rotation fixed, the platform cannot tilt under the crate.
    d.fixedRotation = true;
    BodyId platform = world.CreateBody(d);
    ColliderId platformCollider = world.AddBox(platform, {}, {4, 0.5f}, 0, Solid(1));
    BodyId crate = world.CreateBody(Desc(BodyType::Dynamic, {0, 0.5f}));
    ColliderId crateCollider = world.AddBox(crate, {}, {0.5f, 0.5f}, 0, Solid(2));
    std::string letters;
    for (int i = 0; i < 100; ++i) {
      world.Step(kDt);
      letters += StepLetters(world, platformCollider, crateCollider);
    }
    // The crate's lower edge and the platform's top are both at 0.25, so they touch from the first
    // step and must not part in the other 99.
    EXPECT_EQ("B" + std::string(99, 'S'), letters);
    // Box2D keeps boxes apart by their skins, 0.015 at rest.
    EXPECT_NEAR(0.515f, world.GetPosition(crate).y, 0.005f);
    // With one axis frozen the solver still sees a finite mass that gets put back after the
    // step, which leaves a slight shiver.
    EXPECT_NEAR(0.0f, world.GetVelocity(crate).y, bothAxes ? 1e-3f : 0.05f);
    // The y axis is frozen in both cases and is compared exactly. In the second case x is free, so
    // there the check allows a trace of rounding.
    EXPECT_EQ(0.0f, world.GetPosition(platform).y);
    EXPECT_NEAR(0.0f, world.GetPosition(platform).x, 1e-5f);
  }
}

// A switched-off collider keeps its fixtures, so its weight must go and come back by hand.
TEST(PhysicsMass, DisabledColliderLeavesTheMassUntilEnabledAgain) {
  PhysicsWorld world(Vec2{0, 0});
  BodyId b = world.CreateBody(Desc(BodyType::Dynamic, {}));
  world.AddBox(b, {-1, 0}, {1, 1}, 0, Solid(1));
  ColliderDesc dense = Solid(2);
  dense.density = 3;
  ColliderId heavy = world.AddBox(b, {1, 0}, {1, 1}, 0, dense);
  // The box at x = -1 weighs 1 and the one at x = 1 weighs 3. Together they weigh 4 with their
  // centre at (-1 + 3) / 4 = 0.5. With the heavy one off, mass 1 centred at -1 is left.
  ASSERT_NEAR(4.0f, world.GetMass(b), 1e-5f);
  world.SetColliderEnabled(heavy, false);
  EXPECT_NEAR(1.0f, world.GetMass(b), 1e-5f);
  EXPECT_NEAR(-1.0f, world.GetWorldCenter(b).x, 1e-5f);
  world.SetColliderEnabled(heavy, true);
  EXPECT_NEAR(4.0f, world.GetMass(b), 1e-5f);
  EXPECT_NEAR(0.5f, world.GetWorldCenter(b).x, 1e-5f);
}

// Mass comes from area times density, here 1 · 2 · 2 = 4, until SetMass overrides it. With the
// override of 10, an impulse of 10 gives a speed of 1. Passing no value goes back to the computed
// 4, and a kinematic body reports 0.
TEST(PhysicsMass, DensityOverrideAndBodiesWithoutColliders) {
  PhysicsWorld world(Vec2{0, 0});
  BodyId b = world.CreateBody(Desc(BodyType::Dynamic, {}));
  ColliderDesc dense = Solid(1);
  dense.density = 2;
  world.AddBox(b, {}, {1, 2}, 0, dense);
  EXPECT_NEAR(4.0f, world.GetMass(b), 1e-5f);
  world.SetMass(b, 10.0f);
  EXPECT_NEAR(10.0f, world.GetMass(b), 1e-5f);
  world.AddImpulse(b, {10, 0});
  EXPECT_NEAR(1.0f, world.GetVelocity(b).x, 1e-5f);
  world.SetMass(b, std::nullopt);
  EXPECT_NEAR(4.0f, world.GetMass(b), 1e-5f);
  world.SetType(b, BodyType::Kinematic);
  EXPECT_EQ(0.0f, world.GetMass(b));

  // Box2D 2.4 leaves a massless dynamic body out of gravity; ours still fall.
  PhysicsWorld falling;
  BodyId bare = falling.CreateBody(Desc(BodyType::Dynamic, {}));
  BodyId weightless = falling.CreateBody(Desc(BodyType::Dynamic, {5, 0}));
  ColliderDesc none = Solid(2);
  none.density = 0;
  falling.AddCircle(weightless, {}, 0.5f, none);
  falling.Step(kDt);
  EXPECT_LT(falling.GetVelocity(bare).y, -0.1f);
  EXPECT_LT(falling.GetVelocity(weightless).y, -0.1f);
  // A dynamic body without colliders is given a mass of 1.
  EXPECT_NEAR(1.0f, falling.GetMass(bare), 1e-5f);
}

// Lets a ball drop onto a static shape and returns where it came to rest.
Vec2 RestOn(const std::vector<Vec2>& outline, Vec2 start, int* begins = nullptr) {
  PhysicsWorld world;
  BodyId shapeBody = world.CreateBody(Desc(BodyType::Static, {}));
  ColliderId shape = world.AddPolygon(shapeBody, outline, Solid(1));
  BodyId ball = world.CreateBody(Desc(BodyType::Dynamic, start));
  ColliderId ballCollider = world.AddCircle(ball, {}, 0.3f, Solid(2));
  if (begins) *begins = 0;
  for (int i = 0; i < 150; ++i) {
    world.Step(kDt);
    // Steps in which the pair begins touching are counted. A shape made of several convex pieces
    // must still act as one collider, so a ball that settles without bouncing off should give 1.
    if (begins && StepLetters(world, shape, ballCollider) == "B") ++*begins;
  }
  return world.GetPosition(ball);
}

// The cup's inner floor is at 0.5, so a ball of radius 0.3 rests at 0.8. On the convex hull,
// closed across the rim at y = 2, it would rest at 2.3.
TEST(PhysicsShapes, PolygonsKeepTheirOutline) {
  std::vector<Vec2> cup = {{-2, 0},   {2, 0},     {2, 2},  {1, 2},
                           {1, 0.5f}, {-1, 0.5f}, {-1, 2}, {-2, 2}};
  int begins = 0;
  Vec2 rest = RestOn(cup, {0, 3}, &begins);
  EXPECT_NEAR(0.8f, rest.y, 0.03f) << "inside the cup, not on its hull";
  EXPECT_EQ(1, begins);

  // The same outline in the opposite winding must give the same shape.
  std::vector<Vec2> clockwise(cup.rbegin(), cup.rend());
  EXPECT_NEAR(0.8f, RestOn(clockwise, {0, 3}).y, 0.03f);

  // A wide dome of twelve points is split into convex pieces that meet under the ball; still
  // one pair.
  std::vector<Vec2> dome = {{3, 0}};
  // The points run from x = 3 to -3 in steps of 0.6, with heights from 1.91 at the ends to 2 in
  // the middle. The slope is gentle enough that the ball stays near the top and rests at 2 + 0.3 =
  // 2.3.
  for (int i = 0; i <= 10; ++i) {
    const float x = 3 - 0.6f * float(i);
    dome.push_back({x, 2 - 0.01f * x * x});
  }
  dome.push_back({-3, 0});
  rest = RestOn(dome, {0.05f, 3}, &begins);
  EXPECT_NEAR(2.3f, rest.y, 0.03f);
  EXPECT_EQ(1, begins);
}

// Shapes too thin or too small to build still return a valid handle, so callers can keep and pass
// it like any other. They produce no reports, and a ball starting at y = 1 falls straight through
// them.
TEST(PhysicsShapes, DegenerateShapesGetAHandleButNeverTouch) {
  struct Case {
    const char* name;
    int kind;  // 0 polygon, 1 box, 2 edge
    std::vector<Vec2> points;
    Vec2 size;
  };
  const Case cases[] = {
      {"collinear polygon", 0, {{-1, 0}, {0, 0}, {1, 0}}, {}},
      {"two-point polygon", 0, {{-1, 0}, {1, 0}}, {}},
      {"points welded together", 0, {{0, 0}, {0.001f, 0}, {0, 0.001f}}, {}},
      {"zero-width box", 1, {}, {0, 1}},
      {"zero box", 1, {}, {0, 0}},
      {"single-point edge", 2, {{0, 0}, {0.001f, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld world;
    BodyId b = world.CreateBody(Desc(BodyType::Static, {}));
    ColliderId id;
    if (c.kind == 0) id = world.AddPolygon(b, c.points, Solid(1));
    if (c.kind == 1) id = world.AddBox(b, {}, c.size, 0, Solid(1));
    if (c.kind == 2) id = world.AddEdge(b, c.points, Solid(1));
    ASSERT_TRUE(id);
    BodyId ball = world.CreateBody(Desc(BodyType::Dynamic, {0, 1}));
    world.AddCircle(ball, {}, 0.3f, Solid(2));
    for (int i = 0; i < 60; ++i) {
      world.Step(kDt);
      ASSERT_TRUE(world.Reports().empty());
    }
    EXPECT_LT(world.GetPosition(ball).y, -1.0f);
  }
  PhysicsWorld world;
  // A body that does not exist is a different matter: there the returned handle is empty.
  EXPECT_FALSE(world.AddCircle(BodyId{42}, {}, 1, Solid(1)));
}

// With no second body set, the hinge holds the bob to a fixed point of the world. The bob starts 1
// away from the anchor and must keep that distance in every step, while the lowest point near -1
// shows that it really swings.
TEST(PhysicsJoints, HingeToTheWorldSwingsAtItsLength) {
  PhysicsWorld world;
  BodyId bob = world.CreateBody(Desc(BodyType::Dynamic, {1, 0}));
  world.AddCircle(bob, {}, 0.1f, Solid(1));
  HingeDesc h;
  h.bodyA = bob;
  h.anchor = {0, 0};
  JointId j = world.CreateHinge(h);
  ASSERT_TRUE(j);
  float lowest = 0;
  for (int i = 0; i < 100; ++i) {
    world.Step(kDt);
    ASSERT_NEAR(1.0f, world.GetPosition(bob).Length(), 0.01f) << i;
    lowest = std::min(lowest, world.GetPosition(bob).y);
  }
  EXPECT_LT(lowest, -0.95f);
}

// Fifty steps make about a second, so a free motor turns the arm by as many degrees as its speed.
// With limits, the same motor stops at 30 or at -10.
TEST(PhysicsJoints, HingeMotorAndLimits) {
  struct Case {
    const char* name;
    float speed;
    bool limits;
    float expected;
  };
  const Case cases[] = {
      {"motor turns counter-clockwise", 90, false, 90},
      {"motor turns clockwise", -45, false, -45},
      {"limit stops it", 90, true, 30},
      {"lower limit stops it", -90, true, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld world(Vec2{0, 0});
    BodyId base = world.CreateBody(Desc(BodyType::Dynamic, {}));
    world.AddBox(base, {}, {1, 1}, 0, Solid(1));
    // The base is held in place and kept from turning, so the motor's reaction cannot move it.
    // That is why the hinge's angle and the arm's own angle agree below.
    world.SetFreeze(base, true, true);
    world.SetFixedRotation(base, true);
    BodyId arm = world.CreateBody(Desc(BodyType::Dynamic, {1, 0}));
    world.AddBox(arm, {}, {2, 0.2f}, 0, Solid(2));
    HingeDesc h;
    h.bodyA = arm;
    h.bodyB = base;
    h.anchor = {0, 0};
    h.useMotor = true;
    h.motorSpeedDeg = c.speed;
    h.maxMotorTorque = 1000;
    h.useLimits = c.limits;
    h.lowerAngleDeg = -10;
    h.upperAngleDeg = 30;
    JointId j = world.CreateHinge(h);
    for (int i = 0; i < 50; ++i) world.Step(kDt);
    EXPECT_NEAR(c.expected, world.GetHingeAngle(j), 2.0f);
    EXPECT_NEAR(c.expected, world.GetAngle(arm), 2.0f);
    // An arm stopped by a limit no longer turns at the motor's speed, so the speed is compared
    // only without limits.
    if (!c.limits) {
      EXPECT_NEAR(c.speed, world.GetHingeSpeed(j), 1.0f);
    }

    // A motor with speed 0 and a high torque works as a brake. The limits are taken off first, so
    // it is the motor alone that holds the arm.
    world.SetHingeMotor(j, true, 0, 1000);
    world.SetHingeLimits(j, false, 0, 0);
    const float held = world.GetHingeAngle(j);
    for (int i = 0; i < 10; ++i) world.Step(kDt);
    EXPECT_NEAR(held, world.GetHingeAngle(j), 0.5f);

    // Destroying a body takes its joints with it. The old joint id must then read as invalid, and
    // destroying it again must do nothing and leave the world able to step.
    world.DestroyBody(base);
    EXPECT_FALSE(world.IsValid(j));
    world.DestroyJoint(j);
    world.Step(kDt);
  }
}

// The push reaches 3 units and acts on layer 0 only. The ball at distance 5 is too far away, the
// one at (0, -2) is on layer 1, and the static one cannot move, so just the left and right balls
// gain speed.
TEST(PhysicsEffectors, RadialForcePushesBodiesOnTheMaskAway) {
  PhysicsWorld world(Vec2{0, 0});
  auto ball = [&world](Vec2 p, int layer, BodyType type = BodyType::Dynamic) {
    BodyId b = world.CreateBody(Desc(type, p));
    world.AddCircle(b, {}, 0.2f, Solid(1, layer));
    return b;
  };
  BodyId right = ball({2, 0}, 0), left = ball({-2, 0}, 0), far = ball({0, 5}, 0);
  BodyId masked = ball({0, -2}, 1), fixed = ball({0, 2}, 0, BodyType::Static);
  world.ApplyRadialForce({0, 0}, 3, 10, 1u << 0);
  world.Step(kDt);
  EXPECT_GT(world.GetVelocity(right).x, 0.1f);
  EXPECT_LT(world.GetVelocity(left).x, -0.1f);
  EXPECT_NEAR(0.0f, world.GetVelocity(right).y, 1e-5f);
  EXPECT_EQ(Vec2{}, world.GetVelocity(far));
  EXPECT_EQ(Vec2{}, world.GetVelocity(masked));
  EXPECT_EQ((Vec2{0, 2}), world.GetPosition(fixed));

  const float before = world.GetVelocity(right).x;
  // A negative force pulls towards the centre, so the right ball loses some of its outward speed.
  world.ApplyRadialForce({0, 0}, 3, -10);
  world.Step(kDt);
  EXPECT_LT(world.GetVelocity(right).x, before);
}

// Same inputs, same results, bit for bit: replays and the driver rely on it.
std::vector<float> RunScene() {
  PhysicsWorld world;
  Ground(world);
  BodyId zone = world.CreateBody(Desc(BodyType::Static, {0, 1}));
  world.AddBox(zone, {}, {4, 2}, 0, Trigger(5));
  BodyDesc fd = Desc(BodyType::Dynamic, {3, 2});
  fd.freezeX = fd.freezeY = true;
  BodyId frozen = world.CreateBody(fd);
  world.AddBox(frozen, {}, {1, 0.2f}, 15, Solid(6));
  BodyId sweeper = world.CreateBody(Desc(BodyType::Kinematic, {-4, 0.5f}));
  world.AddBox(sweeper, {}, {0.5f, 1}, 0, Solid(7));
  std::vector<BodyId> bodies{frozen, sweeper};
  for (int i = 0; i < 25; ++i) {
    // The bodies are dropped in rows of twelve: number 11 is at x = 1.85 and y = 3, and number 12
    // starts the next row at x = -2 and y = 3.5. Every third one is a box turned by its own number
    // in degrees, the others are circles.
    BodyId b = world.CreateBody(
        Desc(BodyType::Dynamic, {-2 + 0.35f * float(i % 12), 3 + 0.5f * float(i / 12)}));
    if (i % 3) {
      world.AddCircle(b, {}, 0.15f, Solid(10));
    } else {
      world.AddBox(b, {}, {0.3f, 0.3f}, float(i), Solid(11));
    }
    bodies.push_back(b);
  }
  std::vector<float> out;
  for (int step = 0; step < 200; ++step) {
    world.MovePosition(sweeper, {-4 + 0.03f * float(step), 0.5f});
    world.Step(kDt);
    // The number of reports in each step is kept as well, so two runs that differ on the way are
    // told apart even if the bodies end in the same places.
    out.push_back(float(world.Reports().size()));
  }
  for (BodyId b : bodies) {
    out.push_back(world.GetPosition(b).x);
    out.push_back(world.GetPosition(b).y);
    out.push_back(world.GetAngle(b));
  }
  return out;
}

TEST(PhysicsWorldRuns, SameInputsGiveIdenticalResults) {
  const std::vector<float> first = RunScene();
  const std::vector<float> second = RunScene();
  ASSERT_EQ(first.size(), second.size());
  // The values are compared exactly, without a tolerance, because the smallest difference would
  // grow over a longer run.
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << i;
}

// Ids handed out before the move must still work on the new world, and gravity must have moved
// along with the bodies.
TEST(PhysicsWorldRuns, MovedWorldKeepsWorking) {
  PhysicsWorld a;
  BodyId b = a.CreateBody(Desc(BodyType::Dynamic, {}));
  a.AddCircle(b, {}, 0.5f, Solid(1));
  PhysicsWorld moved(std::move(a));
  moved.Step(kDt);
  EXPECT_LT(moved.GetVelocity(b).y, 0.0f);
}

}  // namespace
}  // namespace tellomi
