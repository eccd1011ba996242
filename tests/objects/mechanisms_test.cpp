// Balls on spikes, springs, door buttons, hooks, turning parts and portals on small maps.
#include <cmath>
#include <string>

#include "objects/ball.h"
#include "objects/mechanism.h"
#include "objects/portal.h"
#include "objects_fixture.h"

namespace tellomi::test {
namespace {

// Small maps are written as scene-format text, run frame by frame, and then read back through
// their components and transforms. Tests that compare several cases build a new Scene per case
// inside a loop, while the others fill the fixture's scene through Load and step it with Frames or
// Seconds. The portal tests switch gravity off to get straight flights, and the fixture's
// destructor puts it back. The ball text has no comma at either end, so whatever is joined after
// it must begin with one.
constexpr const char* kBall = R"(
  {"name": "Ball", "tag": "Ball", "position": [0, 1], "components": [
     {"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.25},
     {"type": "BallController"}]})";

// The two maps differ in nothing but the floor's tag, so the tag alone decides the outcome. The
// floor's top is at 0.1 and the ball's radius is 0.25, so it lands with its centre at 0.35, after
// a fall of 0.65 that takes about 0.36 s of the 1.5 s run.
TEST_F(ObjectsTest, ABallBurstsOnASpikeButRestsOnTheGround) {
  for (const char* tag : {"Spike", "Ground"}) {
    SCOPED_TRACE(tag);
    // A new scene per tag keeps a burst ball and its floor out of the next case. The fixture adds
    // systems to its own scene only, so this one needs them added before it runs.
    Scene fresh;
    fresh.AddDefaultSystems();
    std::istringstream in(std::string(R"({"format": "tellomi-scene", "version": 1, "objects": [)") +
                          kBall + R"(, {"name": "Floor", "tag": ")" + tag +
                          R"(", "components": [{"type": "BoxCollider2D", "size": [4, 0.2]}]}]})");
    LoadSceneFromStream(fresh, in, "ball.json");
    for (int i = 0; i < 90; ++i) fresh.RunFrame(1.0 / 60);
    // The ball comes first in the text, and the lookup relies on the root list keeping that order.
    GameObject* ball = fresh.RootObjects().front();
    EXPECT_EQ(std::string(tag) == "Spike", ball->GetComponent<BallController>()->burst);
    EXPECT_EQ(std::string(tag) != "Spike", ball->ActiveSelf());
  }
}

// The spring's top is at y = 0, so the ball touches it with its centre at 0.25, after falling
// 0.75. That gives it about 3.8 units a second, well past the 1 that counts here as falling.
TEST_F(ObjectsTest, ASpringThrowsWhatFallsOnIt) {
  Load(std::string(kBall) + R"(,
    {"name": "Spring", "position": [0, -0.1], "components": [
       {"type": "BoxCollider2D", "size": [1, 0.2], "bounciness": 1},
       {"type": "SpringController"}]})");
  float highestAfter = -10;
  bool fell = false, bounced = false;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    // The order matters: upward speed counts as a bounce only once a real fall has been seen.
    // Heights are collected only from the bounce on, because the starting height of 1 would
    // otherwise satisfy the 0.8 check by itself.
    fell |= Vel("Ball").y < -1;
    bounced |= fell && Vel("Ball").y > 1;
    if (bounced) highestAfter = std::max(highestAfter, Pos("Ball").y);
  }
  EXPECT_TRUE(bounced);
  EXPECT_GT(highestAfter, 0.8f) << "thrown back up nearly to where it fell from";
}

// The ball drops through the button's trigger, which reports the touch without holding the ball.
// The door is found by the name given in the button's "door" value and is hidden by the press.
TEST_F(ObjectsTest, ADoorButtonOpensTheDoorOnceAndForGood) {
  Load(std::string(kBall) + R"(,
    {"name": "Button", "position": [0, 0], "components": [
       {"type": "BoxCollider2D", "size": [1, 0.2], "isTrigger": true},
       {"type": "DoorButton", "door": "Door"}]},
    {"name": "Door", "position": [3, 0], "components": [{"type": "BoxCollider2D"}]})");
  EXPECT_TRUE(Obj("Door").ActiveSelf());
  Seconds(1);
  EXPECT_TRUE(Get<DoorButton>("Button").isPress);
  EXPECT_FALSE(Obj("Door").ActiveSelf());
  Obj("Door").SetActive(true);  // a second press changes nothing
  // Having fallen through the trigger, the ball is far below by now and has to be lifted for a
  // second drop. The door was shown again by hand, so a button that acted twice would hide it.
  Get<Rigidbody2D>("Ball").SetPosition({0, 1});
  Seconds(1);
  EXPECT_TRUE(Obj("Door").ActiveSelf());
}

// Pieces are put on the hook in the given order, and the joint's connected body is then read.
// Stick then Block ends with the Block, Block then Stick keeps the Block, and a Stick alone stays.
TEST_F(ObjectsTest, AHookKeepsTheFirstBlockButTradesAStickForABlock) {
  struct Case {
    std::vector<std::string> order;
    std::string holds;
  };
  const Case cases[] = {{{"Stick", "Block"}, "Block"}, {{"Block", "Stick"}, "Block"},
                        {{"Stick"}, "Stick"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order.front());
    Scene fresh;
    fresh.AddDefaultSystems();
    std::string objs = R"({"name": "Hook", "components": [
        {"type": "CircleCollider2D", "radius": 0.3, "isTrigger": true},
        {"type": "Rigidbody2D", "bodyType": 1}, {"type": "HingeJoint2D"}, {"type": "Hook"}]})";
    // Both pieces are made in every case, even when one is unused, so the root indices stay fixed:
    // 0 is the hook, 1 the stick, 2 the block. Without gravity they wait at x = 5, outside the
    // hook's trigger.
    for (const std::string& name : {std::string("Stick"), std::string("Block")})
      objs += R"(, {"name": ")" + name + R"(", "tag": ")" + name + R"(", "position": [5, 0],
          "components": [{"type": "Rigidbody2D", "gravityScale": 0},
                         {"type": "BoxCollider2D", "size": [0.2, 0.2]}]})";
    std::istringstream in(R"({"format": "tellomi-scene", "version": 1, "objects": [)" + objs +
                          "]}");
    LoadSceneFromStream(fresh, in, "hook.json");
    fresh.RunFrame(1.0 / 60);
    auto* hook = fresh.RootObjects()[0]->GetComponent<Hook>();
    for (const std::string& name : c.order) {
      GameObject* o = fresh.RootObjects()[name == "Stick" ? 1 : 2];
      o->GetComponent<Rigidbody2D>()->SetPosition({0, 0});
      for (int i = 0; i < 3; ++i) fresh.RunFrame(1.0 / 60);
      // The trigger reaches 0.3 and the piece is 0.1 to its side, so at 0.6 it is set down clear
      // of the hook's centre, where the next piece is placed.
      o->GetComponent<Rigidbody2D>()->SetPosition({0.6f, 0});  // hangs beside the hook
      for (int i = 0; i < 3; ++i) fresh.RunFrame(1.0 / 60);
    }
    // These two are asserts because the lines after them index the list and follow the pointer.
    ASSERT_EQ(1u, hook->hingeJoint2D.size());
    ASSERT_NE(nullptr, hook->hingeJoint2D[0]->connectedBody);
    EXPECT_EQ(c.holds, hook->hingeJoint2D[0]->connectedBody->Object().Name());
    // The flag tells a held block from a held stick: true for the first two cases, false for the
    // stick alone.
    EXPECT_EQ(c.holds == "Block", hook->check);
  }
}

// One frame and then 59 more make a second. In that time the spin turns 90 degrees, the swing
// covers the 60 degrees from 30 to -30, and the orbit makes a quarter turn counter-clockwise from
// (6, 0) about (5, 0) to (5, 1).
TEST_F(ObjectsTest, TurningPartsSpinSwingAndCircle) {
  Load(R"(
    {"name": "Spin", "components": [{"type": "RotateMySelf", "speed": 90}]},
    {"name": "Swing", "components": [
       {"type": "RotateLimitAngle", "angle1": 30, "angle2": -30, "speed": 60}]},
    {"name": "Centre", "position": [5, 0]},
    {"name": "Orbit", "position": [6, 0], "components": [
       {"type": "RotateAroundObj", "speed": 90, "targetPos": "Centre"}]})");
  Frames(1);
  EXPECT_NEAR(30, Obj("Swing").GetTransform().LocalEulerAngles().z, 1.5f) << "starts at angle1";
  // The minimum works only with signed angles: the lower end has to read as -30, not 330.
  float lowest = 30;
  for (int i = 0; i < 59; ++i) {
    Frames(1);
    lowest = std::min(lowest, Obj("Swing").GetTransform().LocalEulerAngles().z);
  }
  EXPECT_NEAR(-30, lowest, 1.5f) << "swings down to angle2 first";
  EXPECT_NEAR(90, Obj("Spin").GetTransform().LocalEulerAngles().z, 2);
  EXPECT_NEAR(5, Pos("Orbit").x, 0.05f);
  EXPECT_NEAR(1, Pos("Orbit").y, 0.05f);
}

// A's reference point is its own centre. B's is a child 2 below it, at (10, 3) in the world. The
// balls and the figure start at x = -3, clear of both triggers, and the tests place them from
// there.
constexpr const char* kPortals = R"(
  {"name": "A", "position": [0, 0], "components": [
     {"type": "BoxCollider2D", "size": [1, 1], "isTrigger": true},
     {"type": "TeleportPortal", "other": "B", "pos": "A/Ref"}],
   "children": [{"name": "Ref"}]},
  {"name": "B", "position": [10, 5], "components": [
     {"type": "BoxCollider2D", "size": [1, 1], "isTrigger": true},
     {"type": "TeleportPortal", "other": "A", "pos": "B/Ref"}],
   "children": [{"name": "Ref", "position": [0, -2]}]},
  {"name": "Ball1", "tag": "Ball", "position": [-3, 0], "components": [
     {"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.1}]},
  {"name": "Ball2", "tag": "Ball", "position": [-3, 3], "components": [
     {"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.1}]},
  {"name": "Figure", "tag": "Human", "position": [-3, -3], "components": [
     {"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.1}]})";

TEST_F(ObjectsTest, ABallLeavesThePartnerPortalWithItsSpeedAndOffset) {
  Physics2D::SetGravity({0, 0});
  Load(kPortals);
  // A's trigger ends at y = 0.5 and the ball's radius is 0.1, so from y = 3 at 4 units a second it
  // touches after 2.4 units, about 0.6 s into the one-second limit.
  Get<Rigidbody2D>("Ball1").SetPosition({0.3f, 3});
  Get<Rigidbody2D>("Ball1").SetVelocity({0, -4});
  Get<Rigidbody2D>("Ball1").SetAngularVelocity(45);
  Get<Rigidbody2D>("Figure").SetVelocity({4, 0});
  float hiddenFor = 0;
  // The ball is active at the start too, so being active ends the loop only after it has been
  // hidden. The loop stops as soon as the body is dynamic again, since at 4 units a second each
  // further frame would carry it 0.067 from the exit, against a tolerance of 0.1.
  for (int i = 0; i < 60 && !(Obj("Ball1").ActiveSelf() && hiddenFor > 0 &&
                              Get<Rigidbody2D>("Ball1").bodyType == RigidbodyType2D::Dynamic);
       ++i) {
    Frames(1);
    if (!Obj("Ball1").ActiveSelf()) hiddenFor += 1.0f / 60;
  }
  EXPECT_GT(hiddenFor, 0) << "hidden on the way";
  // Out at B's reference point, 0.3 to its right as it went in 0.3 right of A's.
  EXPECT_NEAR(10.3f, Pos("Ball1").x, 0.1f);
  EXPECT_NEAR(3, Pos("Ball1").y, 0.1f);
  EXPECT_NEAR(-4, Vel("Ball1").y, 0.1f);
  EXPECT_NEAR(45, Get<Rigidbody2D>("Ball1").angularVelocity(), 3);
  EXPECT_TRUE(Get<TeleportPortal>("B").Used) << "B rests so the ball is not sent back";
  // The figure went through A untouched.
  Seconds(1);
  EXPECT_GT(Pos("Figure").x, 0.5f);
  EXPECT_LT(Pos("Figure").y, -2.5f);
}

// Both balls start inside A, 0.4 apart with radii of 0.1, so they do not touch. The gap between
// their exits is taken as an absolute value and holds whichever leaves first.
TEST_F(ObjectsTest, TwoBallsComeOutOneAfterTheOtherInTheOrderTheyWentIn) {
  Physics2D::SetGravity({0, 0});
  Load(kPortals);
  Get<Rigidbody2D>("Ball1").SetPosition({-0.2f, 0});
  Get<Rigidbody2D>("Ball2").SetPosition({0.2f, 0});
  double out1 = -1, out2 = -1;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    const double now = scene.GetClock().Time();
    // A ball counts as out when it is visible, past x = 5, which lies between A at 0 and B at 10,
    // and moved by the physics again. The -1 in each time means not yet out, so just the first
    // such frame is recorded.
    auto out = [&](const char* ball) {
      return Obj(ball).ActiveSelf() && Pos(ball).x > 5 &&
             Get<Rigidbody2D>(ball).bodyType == RigidbodyType2D::Dynamic;
    };
    if (out1 < 0 && out("Ball1")) out1 = now;
    if (out2 < 0 && out("Ball2")) out2 = now;
  }
  ASSERT_GT(out1, 0);
  ASSERT_GT(out2, 0);
  EXPECT_NE(out1, out2);
  EXPECT_GE(std::abs(out2 - out1), TeleportPortal::kReleaseGap - 1e-3);
  EXPECT_TRUE(Get<TeleportPortal>("A").currentObjs.empty());
}

// The hook's drawing turns with its hinge by `cos` degrees a frame for each degree a second of
// the joint, whatever the frame time.
TEST_F(ObjectsTest, ARotatingHookTurnsWithItsHingeOncePerFrame) {
  struct Case {
    float cos;
    double frameTime;
  };
  // At 90 degrees a second, 0.1 gives 9 degrees a frame and 90 after ten frames. The 1/30 case
  // must give the same 90 although twice the time passes. The negative factor turns the other way,
  // and zero must not turn at all.
  const Case cases[] = {{0.1f, 1.0 / 60}, {-0.05f, 1.0 / 60}, {0.1f, 1.0 / 30}, {0, 1.0 / 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cos) + " at " + std::to_string(c.frameTime));
    Scene fresh;
    fresh.AddDefaultSystems();
    std::istringstream in(R"({"format": "tellomi-scene", "version": 1, "objects": [
        {"name": "Wheel", "components": [{"type": "Rigidbody2D", "gravityScale": 0},
           {"type": "CircleCollider2D", "radius": 0.3},
           {"type": "HingeJoint2D", "useMotor": true, "motorSpeed": 90}]},
        {"name": "Drawing", "position": [3, 0], "components": [
           {"type": "RotateHook", "hingeJoint2D": "Wheel", "cos": )" +
                          std::to_string(c.cos) + "}]}]}");
    LoadSceneFromStream(fresh, in, "hook.json");
    for (int i = 0; i < 5; ++i) fresh.RunFrame(c.frameTime);  // the motor is up to speed
    auto* hook = fresh.RootObjects()[1]->GetComponent<RotateHook>();
    ASSERT_NE(nullptr, hook->hingeJoint2D);
    const float before = fresh.RootObjects()[1]->GetTransform().LocalRotationZ();
    for (int i = 0; i < 10; ++i) fresh.RunFrame(c.frameTime);
    EXPECT_NEAR(c.cos * 90, hook->rotateSpeed, 0.5f);
    const float turned = fresh.RootObjects()[1]->GetTransform().LocalRotationZ() - before;
    // Both sides are folded into -180 to 180, so a reading that wraps during the ten frames still
    // compares equal: -270 and 90 are the same turn.
    EXPECT_NEAR(std::remainder(10 * c.cos * 90, 360.0f), std::remainder(turned, 360.0f), 2);
  }
}

}  // namespace
}  // namespace tellomi::test
