/*
 * Runs hinge joints and a point effector through the real scene loop and checks where the bodies
 * end up. Expected angles follow from speed times stepped time, at 0.02 s per step.
 */
#include <cmath>

#include "physics2d/physics2d_test_util.h"

namespace tellomi::test {
namespace {

class JointsTest : public PhysicsTest {};

TEST_F(JointsTest, HingeMotorTurnsAWheelPinnedToTheWorld) {
  GameObject* wheel = Make("Wheel", {2, 3});
  Rigidbody2D* rb = Body(wheel);
  Circle(wheel, 0.5f);
  // With no connected body set, the hinge holds the wheel to the world at its own place.
  auto* hinge = wheel->AddComponent<HingeJoint2D>();
  hinge->useMotor = true;
  hinge->motorSpeed = 270;
  hinge->maxMotorTorque = 1000;
  // 50 steps are one second, so 270 degrees per second gives 270 degrees, which the wrapped
  // transform shows as 270 - 360 = -90.
  Step(50);
  ASSERT_TRUE(hinge->IsConnected());
  EXPECT_NEAR(rb->position().x, 2, 0.01f);
  EXPECT_NEAR(rb->position().y, 3, 0.01f) << "pinned against gravity";
  EXPECT_NEAR(rb->angularVelocity(), 270, 1);
  EXPECT_NEAR(hinge->jointSpeed(), 270, 1);
  // Past 180 degrees: the transform wraps, the body and the joint must not.
  EXPECT_NEAR(hinge->jointAngle(), 270, 10);
  EXPECT_NEAR(rb->rotation(), 270, 10);
  EXPECT_NEAR(wheel->GetTransform().RotationZ(), -90, 10);

  hinge->motorSpeed = -45;
  Step(25);
  EXPECT_NEAR(rb->angularVelocity(), -45, 1) << "motor changes apply while running";
}

TEST_F(JointsTest, HingeLimitsStopAPendulumAndFollowTheConnectedBody) {
  GameObject* post = Make("Post", {0, 0});
  Rigidbody2D* postRb = Body(post, RigidbodyType2D::Kinematic);
  GameObject* arm = Make("Arm", {1, 0});
  Body(arm);
  Box(arm, {2, 0.2f});
  auto* hinge = arm->AddComponent<HingeJoint2D>();
  hinge->connectedBody = postRb;
  // The anchor is local to the arm: (1, 0) + (-1, 0) puts the pivot on the post, at the origin.
  hinge->anchor = {-1, 0};
  hinge->useLimits = true;
  hinge->lowerAngle = -30;
  hinge->upperAngle = 30;
  // Gravity swings the arm's free end down, so it comes to rest on the lower limit.
  Step(100);
  EXPECT_NEAR(arm->GetTransform().RotationZ(), -30, 2);
  EXPECT_NEAR(hinge->jointAngle(), -30, 2);

  // Losing the connected body leaves no dangling link behind.
  scene.Destroy(postRb);
  Step(2);
  EXPECT_EQ(hinge->connectedBody, nullptr);
  EXPECT_TRUE(hinge->IsConnected()) << "pinned to the world instead";
}

TEST_F(JointsTest, PointEffectorPushesBodiesInsideItsTriggerAway) {
  // Without gravity the effector is the only source of motion, so the outside body's velocity can
  // be compared with exact zero.
  Physics2D::SetGravity({0, 0});
  GameObject* fan = Make("Fan", {0, 0});
  Circle(fan, 2, true);
  auto* effector = fan->AddComponent<PointEffector2D>();
  effector->forceMagnitude = 20;
  // (1, 1) is about 1.41 from the centre, inside the radius of 2, and the diagonal makes both
  // velocity parts equal. The other body's nearest edge is at 3 - 0.2 = 2.8, outside.
  GameObject* inside = Make("Inside", {1, 1});
  Rigidbody2D* in = Body(inside);
  Circle(inside, 0.2f);
  GameObject* outside = Make("Outside", {3, 0});
  Rigidbody2D* out = Body(outside);
  Circle(outside, 0.2f);
  Step(10);
  EXPECT_GT(in->velocity().x, 0.1f);
  EXPECT_NEAR(in->velocity().x, in->velocity().y, 1e-3f) << "straight away from the centre";
  EXPECT_EQ(out->velocity(), (Vec2{0, 0}));
}

}  // namespace
}  // namespace tellomi::test
