// What a scene frame costs over the bare physics it runs: 200 objects with a trivial update and
// 100 dynamic bodies piled on pegs and a floor, against Box2D stepping the same pile alone.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace tellomi {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kBodies = 100;
constexpr int kTickers = 200;
constexpr int kWarmUpFrames = 150;

class Ticker : public Component {
 public:
  float elapsed = 0;
  void Update() override { elapsed += GetScene().GetClock().DeltaTime(); }
};

// The shared layout: a floor with walls, two rows of pegs, bodies dropped in a 10 x 10 grid.
struct Layout {
  struct Box {
    Vec2 at, size;
  };
  Box floor{{0, -0.5f}, {11, 1}};
  Box leftWall{{-5.5f, 5}, {0.4f, 12}};
  Box rightWall{{5.5f, 5}, {0.4f, 12}};
  static Vec2 Peg(int i) { return {-4.5f + float(i % 10), 1.0f + float(i / 10)}; }
  static constexpr int kPegs = 20;
  static constexpr float kPegRadius = 0.15f;
  static Vec2 Body(int i) { return {-4.05f + 0.9f * float(i % 10), 3.0f + 0.7f * float(i / 10)}; }
  static bool IsCircle(int i) { return i % 2 == 0; }
  static constexpr float kRadius = 0.25f;
  static constexpr float kSide = 0.5f;
};

std::unique_ptr<Scene> BuildScene(bool bodies, bool neverSleep) {
  auto scene = std::make_unique<Scene>();
  scene->AddDefaultSystems();
  scene->GetClock().SetFixedDeltaTime(kDt);  // one fixed step per frame
  Layout l;
  for (const Layout::Box& b : {l.floor, l.leftWall, l.rightWall}) {
    GameObject* o = scene->CreateObject("Wall");
    o->GetTransform().SetPosition2D(b.at);
    o->AddComponent<BoxCollider2D>()->size = b.size;
  }
  for (int i = 0; i < Layout::kPegs; ++i) {
    GameObject* o = scene->CreateObject("Peg");
    o->GetTransform().SetPosition2D(Layout::Peg(i));
    o->AddComponent<CircleCollider2D>()->radius = Layout::kPegRadius;
  }
  for (int i = 0; bodies && i < kBodies; ++i) {
    // Built inactive so the body is made with these fields, the sleep mode among them.
    GameObject* o = scene->CreateObject("Body" + std::to_string(i));
    o->SetActive(false);
    o->GetTransform().SetPosition2D(Layout::Body(i));
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->mass = 0;  // from density, as Box2D does
    if (neverSleep) rb->sleepMode = RigidbodySleepMode2D::NeverSleep;
    if (Layout::IsCircle(i))
      o->AddComponent<CircleCollider2D>()->radius = Layout::kRadius;
    else
      o->AddComponent<BoxCollider2D>()->size = {Layout::kSide, Layout::kSide};
    o->SetActive(true);
  }
  for (int i = 0; i < kTickers; ++i) scene->CreateObject("Ticker")->AddComponent<Ticker>();
  for (int i = 0; i < kWarmUpFrames; ++i) scene->RunFrame(kDt);
  return scene;
}

std::unique_ptr<b2World> BuildRaw(bool neverSleep) {
  auto world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
  Layout l;
  b2BodyDef fixedDef;
  for (const Layout::Box& b : {l.floor, l.leftWall, l.rightWall}) {
    fixedDef.position.Set(b.at.x, b.at.y);
    b2PolygonShape box;
    box.SetAsBox(b.size.x / 2, b.size.y / 2);
    world->CreateBody(&fixedDef)->CreateFixture(&box, 0);
  }
  for (int i = 0; i < Layout::kPegs; ++i) {
    fixedDef.position.Set(Layout::Peg(i).x, Layout::Peg(i).y);
    b2CircleShape circle;
    circle.m_radius = Layout::kPegRadius;
    world->CreateBody(&fixedDef)->CreateFixture(&circle, 0);
  }
  for (int i = 0; i < kBodies; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(Layout::Body(i).x, Layout::Body(i).y);
    def.allowSleep = !neverSleep;
    b2Body* body = world->CreateBody(&def);
    b2FixtureDef fd;
    fd.density = 1;
    fd.friction = 0.4f;
    b2CircleShape circle;
    circle.m_radius = Layout::kRadius;
    b2PolygonShape box;
    box.SetAsBox(Layout::kSide / 2, Layout::kSide / 2);
    fd.shape = Layout::IsCircle(i) ? static_cast<const b2Shape*>(&circle) : &box;
    body->CreateFixture(&fd);
  }
  for (int i = 0; i < kWarmUpFrames; ++i) world->Step(kDt, 8, 3);
  return world;
}

int Awake(b2World& w) {
  int n = 0;
  for (b2Body* b = w.GetBodyList(); b; b = b->GetNext())
    n += b->GetType() == b2_dynamicBody && b->IsAwake() ? 1 : 0;
  return n;
}

int Awake(Scene& scene) {
  int n = 0;
  for (GameObject* o : scene.RootObjects())
    if (auto* rb = o->GetComponent<Rigidbody2D>()) n += rb->IsAwake() ? 1 : 0;
  return n;
}

int Touching(b2World& w) {
  int n = 0;
  for (b2Contact* c = w.GetContactList(); c; c = c->GetNext()) n += c->IsTouching() ? 1 : 0;
  return n;
}

// range(0): with the 100 bodies (1) or the updating objects alone (0).
void BM_SceneFrame(benchmark::State& state) {
  auto scene = BuildScene(state.range(0) != 0, true);
  for (auto _ : state) scene->RunFrame(kDt);
}
BENCHMARK(BM_SceneFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_RawStep(benchmark::State& state) {
  auto world = BuildRaw(true);
  for (auto _ : state) world->Step(kDt, 8, 3);
  state.counters["touching"] = Touching(*world);
}
BENCHMARK(BM_RawStep)->Unit(benchmark::kMicrosecond);

// Both in one loop, so the ratio compares like with like; range(0) = 1 lets bodies sleep.
void BM_FrameOverRawStep(benchmark::State& state) {
  const bool neverSleep = state.range(0) == 0;
  auto scene = BuildScene(true, neverSleep);
  auto world = BuildRaw(neverSleep);
  using Clock = std::chrono::steady_clock;
  Clock::duration sceneTime{}, rawTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    scene->RunFrame(kDt);
    const auto t1 = Clock::now();
    world->Step(kDt, 8, 3);
    const auto t2 = Clock::now();
    sceneTime += t1 - t0;
    rawTime += t2 - t1;
  }
  const double n = double(state.iterations());
  const double sceneUs = std::chrono::duration<double, std::micro>(sceneTime).count() / n;
  const double rawUs = std::chrono::duration<double, std::micro>(rawTime).count() / n;
  state.counters["frame_us"] = sceneUs;
  state.counters["raw_step_us"] = rawUs;
  state.counters["ratio"] = rawUs > 0 ? sceneUs / rawUs : 0;
  state.counters["touching"] = Touching(*world);
  state.counters["awake"] = Awake(*scene);
  state.counters["raw_awake"] = Awake(*world);
}
BENCHMARK(BM_FrameOverRawStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The rope redraws its edge collider every step: range(0) points lying across a row of pegs,
// redrawn (range(1) = 1) or left alone, on a frozen dynamic body (range(2) = 1, as the rope
// has it) or a kinematic one; one fixed step per frame.
void BM_EdgeSetPoints(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool redraw = state.range(1) != 0;
  const bool frozen = state.range(2) != 0;
  Scene scene;
  scene.AddDefaultSystems();
  scene.GetClock().SetFixedDeltaTime(kDt);
  for (int i = 0; i < 8; ++i) {
    GameObject* peg = scene.CreateObject("Peg");
    peg->GetTransform().SetPosition2D({float(i) - 3.5f, 0});
    peg->AddComponent<CircleCollider2D>()->radius = 0.3f;
  }
  GameObject* rope = scene.CreateObject("Rope");
  auto* rb = rope->AddComponent<Rigidbody2D>();
  if (frozen)
    rb->freezePositionX = rb->freezePositionY = rb->freezeRotation = true;
  else
    rb->SetBodyType(RigidbodyType2D::Kinematic);
  auto* edge = rope->AddComponent<EdgeCollider2D>();
  std::vector<Vec2> points(static_cast<size_t>(n));
  int frame = 0;
  auto draw = [&] {
    const float sag = 0.1f * float(frame++ % 5);
    for (int i = 0; i < n; ++i) {
      const float x = -4 + 8 * float(i) / float(n - 1);
      points[size_t(i)] = {x, 0.2f - sag * (1 - x * x / 16)};
    }
    edge->SetPoints(points);
  };
  draw();
  for (auto _ : state) {
    if (redraw) draw();
    scene.RunFrame(kDt);
  }
}
BENCHMARK(BM_EdgeSetPoints)->ArgsProduct({{16, 64}, {0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tellomi
