// Cost of one fixed step: our PhysicsWorld (commanded moves, Box2D step, report building) against
// a bare b2World holding the same scene. 100 bodies, half circles and half boxes, have settled on
// rows of pegs and a ground, so most of them are in contact. Sleep is off on both sides, or the
// pile would doze off and the numbers would measure nothing.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <vector>

#include "platform/physics/physics_world.h"

namespace {

constexpr float kDt = 0.02f;
constexpr int kBodies = 100;
// 150 steps of 0.02 s give the pile 3 simulated seconds to fall before any timed loop starts.
constexpr int kSettleSteps = 150;

// Both builders read their pegs and drops from here, so the two worlds start alike. A shape added
// in only one builder would spoil the comparison.
struct Layout {
  struct Peg {
    float x, y;
  };
  std::vector<Peg> pegs;
  struct Drop {
    float x, y, angle;
    bool circle;
  };
  std::vector<Drop> drops;

  Layout() {
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 9; ++col) {
        // Odd rows shift by half the 1.5 spacing, so their pegs sit over the gaps of the row
        // below. Row 0 runs from x -6 to 6, row 1 from -5.25 to 6.75.
        pegs.push_back({-6 + 1.5f * float(col) + (row % 2 ? 0.75f : 0.0f), 2 + 1.5f * float(row)});
      }
    }
    for (int i = 0; i < kBodies; ++i) {
      // Twenty drops to a row, 0.6 apart. i = 47 gives column 7, row 2: x -1.8, y 10.2, 611
      // degrees, and a box because i is odd.
      drops.push_back(
          {-6 + 0.6f * float(i % 20), 9 + 0.6f * float(i / 20), float(i * 13), i % 2 == 0});
    }
  }
};

const Layout& SharedLayout() {
  static const Layout layout;
  return layout;
}

void BuildOurs(tellomi::PhysicsWorld& world) {
  using namespace tellomi;
  const Layout& layout = SharedLayout();
  BodyDesc ground;
  ground.position = {0, -0.5f};
  BodyId g = world.CreateBody(ground);
  ColliderDesc solid;
  // Sizes here are full widths, where SetAsBox in BuildRaw takes half extents: {16, 1} matches (8,
  // 0.5). With the body at y -0.5, the ground's top lies at y 0.
  world.AddBox(g, {}, {16, 1}, 0, solid);
  world.AddBox(g, {-8, 5}, {1, 12}, 0, solid);
  world.AddBox(g, {8, 5}, {1, 12}, 0, solid);
  for (const auto& peg : layout.pegs) {
    BodyDesc d;
    d.position = {peg.x, peg.y};
    world.AddCircle(world.CreateBody(d), {}, 0.15f, solid);
  }
  uint64_t tag = 1;
  for (const auto& drop : layout.drops) {
    BodyDesc d;
    d.type = BodyType::Dynamic;
    d.position = {drop.x, drop.y};
    d.angleDeg = drop.angle;
    d.allowSleep = false;
    BodyId b = world.CreateBody(d);
    ColliderDesc c;
    c.userTag = tag++;
    if (drop.circle) {
      world.AddCircle(b, {}, 0.25f, c);
    } else {
      world.AddBox(b, {}, {0.45f, 0.45f}, 0, c);
    }
  }
}

void BuildRaw(b2World& world) {
  const Layout& layout = SharedLayout();
  b2BodyDef groundDef;
  groundDef.position.Set(0, -0.5f);
  b2Body* g = world.CreateBody(&groundDef);
  // Same material as our defaults.
  auto addStatic = [](b2Body* body, const b2Shape& shape) {
    b2FixtureDef f;
    f.shape = &shape;
    f.friction = 0.4f;
    // CreateFixture clones the shape, so the caller may reshape `box` for the next wall.
    body->CreateFixture(&f);
  };
  b2PolygonShape box;
  box.SetAsBox(8, 0.5f);
  addStatic(g, box);
  box.SetAsBox(0.5f, 6, {-8, 5}, 0);
  addStatic(g, box);
  box.SetAsBox(0.5f, 6, {8, 5}, 0);
  addStatic(g, box);
  for (const auto& peg : layout.pegs) {
    b2BodyDef d;
    d.position.Set(peg.x, peg.y);
    b2CircleShape circle;
    circle.m_radius = 0.15f;
    addStatic(world.CreateBody(&d), circle);
  }
  for (const auto& drop : layout.drops) {
    b2BodyDef d;
    d.type = b2_dynamicBody;
    d.position.Set(drop.x, drop.y);
    // Box2D wants radians, while BodyDesc takes the layout's degrees as they are.
    d.angle = drop.angle * b2_pi / 180;
    d.allowSleep = false;
    b2Body* b = world.CreateBody(&d);
    b2FixtureDef f;
    f.density = 1;
    f.friction = 0.4f;
    b2CircleShape circle;
    circle.m_radius = 0.25f;
    b2PolygonShape square;
    square.SetAsBox(0.225f, 0.225f);
    f.shape = drop.circle ? static_cast<const b2Shape*>(&circle) : &square;
    b->CreateFixture(&f);
  }
}

void BM_PhysicsWorldStep(benchmark::State& state) {
  tellomi::PhysicsWorld world;
  BuildOurs(world);
  for (int i = 0; i < kSettleSteps; ++i) world.Step(kDt);
  size_t reports = 0;
  for (auto _ : state) {
    world.Step(kDt);
    // Summed over the timed steps and divided by their number below, so this counter is a mean;
    // the raw side's contact count is read once, after the last step.
    reports += world.Reports().size();
    benchmark::DoNotOptimize(world.Reports().data());
  }
  state.counters["reports/step"] = benchmark::Counter(double(reports) / double(state.iterations()));
}
BENCHMARK(BM_PhysicsWorldStep)->Unit(benchmark::kMicrosecond);

void BM_RawBox2DStep(benchmark::State& state) {
  b2World world({0, -9.81f});
  BuildRaw(world);
  for (int i = 0; i < kSettleSteps; ++i) world.Step(kDt, 8, 3);
  for (auto _ : state) {
    world.Step(kDt, 8, 3);
    benchmark::DoNotOptimize(world.GetContactList());
  }
  // Box2D also counts pairs whose bounding boxes overlap while the shapes do not touch.
  state.counters["contacts"] = benchmark::Counter(double(world.GetContactCount()));
}
BENCHMARK(BM_RawBox2DStep)->Unit(benchmark::kMicrosecond);

// Pointer picking and line-of-sight checks against the same settled pile.
void BM_PhysicsWorldQueries(benchmark::State& state) {
  tellomi::PhysicsWorld world;
  BuildOurs(world);
  for (int i = 0; i < kSettleSteps; ++i) world.Step(kDt);
  float x = -6;
  for (auto _ : state) {
    // x climbs by 0.37 from -6 to 6.21 and starts over, a cycle of 34 columns. The world is not
    // stepped here, so the pile stays the same, and one iteration's time covers all three queries.
    x = x > 6 ? -6 : x + 0.37f;
    benchmark::DoNotOptimize(world.RayCast({x, 12}, {0, -1}, 20));
    benchmark::DoNotOptimize(world.OverlapPoint({x, 0.5f}));
    benchmark::DoNotOptimize(world.OverlapCircle({x, 1}, 0.5f));
  }
}
BENCHMARK(BM_PhysicsWorldQueries)->Unit(benchmark::kMicrosecond);

}  // namespace
