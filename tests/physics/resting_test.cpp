// A pile at rest repeats its reports without recounting them; what it reports must be exactly
// what a full recount gives, before, while and after it sleeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics/physics_test_util.h"

namespace tellomi {
namespace {

using namespace physics_test;

struct Pile {
  PhysicsWorld world;
  BodyId floor;
  std::vector<BodyId> bodies;

  Pile() {
    floor = world.CreateBody(Desc(BodyType::Static, {}));
    world.AddBox(floor, {0, -0.5f}, {8, 1}, 0, Solid(1));
    BodyId zone = world.CreateBody(Desc(BodyType::Static, {0, 0.5f}));
    world.AddBox(zone, {}, {8, 1}, 0, Trigger(2));
    for (int i = 0; i < 24; ++i) {
      BodyId b = world.CreateBody(
          Desc(BodyType::Dynamic, {-2.1f + 0.6f * float(i % 8), 0.3f + 0.6f * float(i / 8)}));
      if (i % 2)
        world.AddCircle(b, {}, 0.25f, Solid(10 + uint64_t(i)));
      else
        world.AddBox(b, {}, {0.5f, 0.5f}, 0, Solid(10 + uint64_t(i)));
      bodies.push_back(b);
    }
  }
};

std::string Describe(const ContactEvent& e) {
  std::string s = std::string(1, KindLetter(e.kind)) + " " + std::to_string(e.colliderA.value) +
                  "-" + std::to_string(e.colliderB.value) + " n" + std::to_string(e.pointCount);
  auto add = [&s](Vec2 v) { s += " " + std::to_string(v.x) + "," + std::to_string(v.y); };
  for (int i = 0; i < e.pointCount; ++i) add(e.points[size_t(i)]);
  add(e.normal);
  add(e.relativeVelocity);
  return s;
}

void ExpectSameReports(const PhysicsWorld& a, const PhysicsWorld& b, int step) {
  SCOPED_TRACE("step " + std::to_string(step));
  ASSERT_EQ(a.Reports().size(), b.Reports().size());
  for (size_t i = 0; i < a.Reports().size(); ++i) {
    const ContactEvent& x = a.Reports()[i];
    const ContactEvent& y = b.Reports()[i];
    // Bit for bit: the repeat must not drift from a recount.
    const bool same = x.kind == y.kind && x.colliderA == y.colliderA &&
                      x.colliderB == y.colliderB && x.tagA == y.tagA && x.tagB == y.tagB &&
                      x.bodyA == y.bodyA && x.bodyB == y.bodyB && x.pointCount == y.pointCount &&
                      x.points == y.points && x.normal == y.normal &&
                      x.relativeVelocity == y.relativeVelocity;
    EXPECT_TRUE(same) << Describe(x) << "\n vs " << Describe(y);
  }
}

TEST(PhysicsResting, ASleepingPileRepeatsWhatAFullRecountReports) {
  Pile resting, recounted;
  int repeats = 0, step = 0;
  // `recounted` is nudged by a call that changes nothing, so it recounts every step.
  auto run = [&](int steps) {
    for (int i = 0; i < steps; ++i, ++step) {
      recounted.world.SetGravity(recounted.world.GetGravity());
      resting.world.Step(kDt);
      recounted.world.Step(kDt);
      EXPECT_FALSE(recounted.world.ReportsRepeat());
      repeats += resting.world.ReportsRepeat() ? 1 : 0;
      ExpectSameReports(resting.world, recounted.world, step);
    }
  };
  run(400);
  ASSERT_FALSE(resting.world.IsAwake(resting.bodies[0]));
  EXPECT_GT(repeats, 100);
  // The floor taken away far enough to wake nothing: the sleepers' stale pairs with it must
  // read as a recount reads them, at once.
  for (Pile* p : {&resting, &recounted}) p->world.SetTransform(p->floor, {100, 0}, 0);
  run(1);
  EXPECT_FALSE(resting.world.ReportsRepeat());
  run(20);
  for (Pile* p : {&resting, &recounted}) p->world.SetTransform(p->floor, {}, 0);
  run(20);
  // A push wakes the pile; it settles again.
  for (Pile* p : {&resting, &recounted}) p->world.AddImpulse(p->bodies[3], {0.5f, 1});
  repeats = 0;
  run(400);
  EXPECT_GT(repeats, 100);
}

}  // namespace
}  // namespace tellomi
