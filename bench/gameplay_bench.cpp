// Gameplay costs: one physics step of the dragged rope with 0..40 bends (against a bare Box2D
// world of the same shapes), and one whole frame of a busy level at work: a connected rope with
// 10 bends, 30 figures sliding, dying in beams and saws and arriving, then the same with the
// later families (guns, TNT, water and 300 drops). The frame budget we aim for is 0.5 ms, and
// 8 ms for that level drawn by the software renderer at 1080 x 1920.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "figures/human.h"
#include "objects/explosives.h"
#include "objects/laser.h"
#include "objects/liquid.h"
#include "objects/obstance.h"
#include "platform/content/scene_io.h"
#include "platform/core/assets.h"
#include "platform/core/screen.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_stack.h"
#include "platform/graphics/renderers.h"
#include "platform/input/input.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/physics_world.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"
#include "platform/scene/transform.h"
#include "platform/store/active_store.h"
#include "platform/store/key_value_store.h"
#include "platform/view/camera.h"
#include "platform/window/window.h"
#include "presentation/sound_manager.h"
#include "rope/rope_controller.h"
#include "rope/rope_geometry.h"

namespace {

using namespace tellomi;
namespace geo = rope_geometry;

constexpr float kPegRadius = 0.15f;
constexpr float kRingRadius = 4;
constexpr Vec2 kRingCentre{0, 0};

Vec2 Rotated(Vec2 v, float degrees) {
  const float a = degrees * kPi / 180;
  const float c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Pegs on a ring, the rope wound round their outside counter-clockwise: every piece stays clear
// of the pegs and each bend keeps pressing its peg, so a short drag never unwinds it.
std::vector<Vec2> RingPegs(int n) {
  std::vector<Vec2> pegs;
  const float step = n > 0 ? std::min(30.0f, 300.0f / float(n)) : 0;
  for (int k = 0; k < n; ++k) {
    const float a = (-150 + step * float(k)) * kPi / 180;
    pegs.push_back(kRingCentre + Vec2{std::cos(a), std::sin(a)} * kRingRadius);
  }
  return pegs;
}

// Both the rope bench and the level frame need the same silent, layered world.
class GameWorld {
 public:
  GameWorld() {
    SetActiveStore(MakeMemoryStore());
    ResetAllSingleInstances();
    SoundManager::DeviceOptions().silent = true;
    std::string text;
    if (ReadTextFile(AssetPath("project.json"), text))
      SetLayerNames(nlohmann::json::parse(text)["layers"].get<std::vector<std::string>>());
    scene = std::make_unique<Scene>();
    input = scene->AddSystem(std::make_unique<InputSystem>());
    scene->AddDefaultSystems();
    GameObject* camObj = scene->CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->GetTransform().SetPosition({0, 0, -10});
    cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = 7.5f;
    scene->CreateObject("Sound")->AddComponent<SoundManager>();
  }
  ~GameWorld() {
    scene.reset();
    Physics2D::ResetLayerCollisions();
    ResetAllSingleInstances();
    SetActiveStore(nullptr);
  }
  GameWorld(const GameWorld&) = delete;
  GameWorld& operator=(const GameWorld&) = delete;

  GameObject* Peg(Vec2 at) {
    GameObject* o = scene->CreateObject("Peg");
    o->SetLayer(NameToLayer("Obstacle"));
    o->GetTransform().SetPosition2D(at);
    o->AddComponent<CircleCollider2D>()->radius = kPegRadius;
    o->AddComponent<Obstance>();
    return o;
  }

  // The rope template, pressed, wound round `pegs` as the drag would have left it.
  RopeController* WoundRope(const std::vector<GameObject*>& pegs, Vec2 anchor) {
    LoadScene(*scene, "templates/rope.json");
    RopeController* rope = RopeController::Instance();
    if (!rope) return nullptr;
    rope->OnStart();
    rope->active = true;
    rope->Create({anchor.x - 1.2f, anchor.y + 0.09f, 1}, {}, true);
    scene->RunFrame(0.02);

    Vec2 last = anchor;
    rope->positions = {anchor};
    rope->nodes.clear();
    for (GameObject* peg : pegs) {
      const Vec2 c = peg->GetTransform().Position2D();
      const Vec2 contact = c + (c - kRingCentre).Normalized() * kPegRadius;
      const geo::Bend b = geo::WrapAround(contact, c, kPegRadius, last, rope->minNodeLength,
                                          rope->offsetCenterDistance);
      rope->positions.push_back(b.linearPos1);
      rope->positions.push_back(b.linearPos2);
      rope->nodes.push_back(NodeInfo{peg, ObstanceTag::Circle, last, b.linearPos1, b.linearPos2,
                                     b.collisionPosition});
      last = b.linearPos2;
    }
    const Vec2 head = HeadTarget(*rope, 30);
    rope->positions.push_back(head);
    rope->ropeHead->SetPosition(head);
    rope->ropeHead->GetTransform().SetPosition2D(head);
    rope->ropeLine->SetPositionCount(static_cast<int>(rope->positions.size()));
    for (size_t i = 0; i < rope->positions.size(); ++i)
      rope->ropeLine->SetPosition(static_cast<int>(i), Vec3{rope->positions[i], 0});
    rope->SetRopeCollisitionImmediateRotate();
    rope->OnPointerDown();
    return rope;
  }

  // A point ahead of the last fixed point, turned `turn` degrees further round the wrap.
  static Vec2 HeadTarget(const RopeController& rope, float turn) {
    if (rope.nodes.empty()) return rope.positions[0] + Rotated({1.2f, 0}, turn - 30);
    const NodeInfo& b = rope.nodes.back();
    const Vec2 in = (b.linearPos2 - b.prePos).Normalized();
    return b.linearPos2 + Rotated(in, turn) * 1.2f;
  }

  void PointAt(Vec2 world) {
    input->QueuePointerMove(cam->WorldToScreen(world));
    // Fixed steps alone never read queued input; this is the frame start's share of it.
    input->BeginFrame(*scene);
  }

  std::unique_ptr<Scene> scene;
  InputSystem* input = nullptr;
  Camera* cam = nullptr;
};

// Microseconds per step of a bare Box2D world: a static body holding the pegs and a kinematic
// body with the rope's last piece, moved a little every step as the drag moves it.
double RawBox2dStepMicros(const std::vector<Vec2>& pegs, Vec2 pieceStart, Vec2 pieceEnd) {
  b2World world({0, 0});
  b2BodyDef staticDef;
  b2Body* pegBody = world.CreateBody(&staticDef);
  for (const Vec2& p : pegs) {
    b2CircleShape circle;
    circle.m_radius = kPegRadius;
    circle.m_p.Set(p.x, p.y);
    pegBody->CreateFixture(&circle, 0);
  }
  b2BodyDef pieceDef;
  pieceDef.type = b2_kinematicBody;
  pieceDef.fixedRotation = true;
  pieceDef.allowSleep = false;
  pieceDef.position.Set(pieceStart.x, pieceStart.y);
  b2Body* piece = world.CreateBody(&pieceDef);
  b2EdgeShape edge;
  const Vec2 d = pieceEnd - pieceStart;
  edge.SetTwoSided({0, 0}, {d.x, d.y});
  b2FixtureDef fd;
  fd.shape = &edge;
  fd.friction = 0;
  piece->CreateFixture(&fd);

  constexpr int kWarm = 50, kSteps = 2000;
  for (int i = 0; i < kWarm; ++i) world.Step(0.02f, 8, 3);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kSteps; ++i) {
    const float a = 0.01f * float((i / 25) % 2 ? 1 : -1);
    piece->SetAngularVelocity(a);
    world.Step(0.02f, 8, 3);
  }
  const auto t1 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(piece->GetPosition());
  return std::chrono::duration<double, std::micro>(t1 - t0).count() / kSteps;
}

void BM_RopeStep(benchmark::State& state) {
  const int bends = static_cast<int>(state.range(0));
  GameWorld w;
  std::vector<GameObject*> pegs;
  const std::vector<Vec2> at = RingPegs(bends);
  for (const Vec2& p : at) pegs.push_back(w.Peg(p));
  // The anchor sits on the tangent before the first peg, so the first piece is clear too.
  Vec2 anchor{-3, 1};
  if (!at.empty()) {
    const Vec2 out = (at[0] - kRingCentre).Normalized();
    anchor = at[0] + out * (kPegRadius + 0.1f) - Vec2{-out.y, out.x} * 2.0f;
  }
  RopeController* rope = w.WoundRope(pegs, anchor);
  if (!rope) {
    state.SkipWithError("rope template did not load");
    return;
  }
  const Vec2 near = GameWorld::HeadTarget(*rope, 20);
  const Vec2 far = GameWorld::HeadTarget(*rope, 40);
  w.PointAt(near);
  for (int i = 0; i < 20; ++i) w.scene->RunFixedStep();

  int64_t i = 0;
  int64_t rewinds = 0;
  for (auto _ : state) {
    if (i % 25 == 0) w.PointAt((i / 25) % 2 ? far : near);
    w.scene->RunFixedStep();
    ++i;
    if (static_cast<int>(rope->nodes.size()) != bends) {
      // Should not happen with this layout; counted so a wrong number cannot hide it.
      state.PauseTiming();
      ++rewinds;
      rope->OnPointerUp();
      rope = w.WoundRope(pegs, anchor);
      state.ResumeTiming();
      if (!rope) break;
    }
  }
  state.counters["bends"] = double(rope ? rope->nodes.size() : 0);
  state.counters["rewinds"] = double(rewinds);
  const size_t n = rope ? rope->positions.size() : 0;
  const Vec2 p = n >= 2 ? rope->positions[n - 2] : anchor;
  const Vec2 q = n >= 2 ? rope->positions[n - 1] : anchor + Vec2{0.7f, 0};
  state.counters["box2d_us"] = RawBox2dStepMicros(at, p, q);
}
BENCHMARK(BM_RopeStep)->Arg(0)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

// A long back-and-forth track across the middle of the screen, figure `i` starting along it.
std::vector<Vec2> SlideTrack(int i) {
  std::vector<Vec2> track;
  const float y0 = -2.0f + 0.13f * float(i);
  for (int k = 0; k < 400; ++k) {
    const float x = -7 + 14 * std::fabs(std::fmod(float(k) * 0.05f + 0.07f * float(i), 2.0f) - 1);
    track.push_back({x, y0 + 0.4f * std::sin(float(k) * 0.3f)});
  }
  return track;
}

// The later families on top of the busy level: two guns firing along the top, a water tank at
// the bottom with a water zone, a waterfall and 300 drops blended by the liquid pass, and a chain
// of three TNT crates above the tank whose debris hits the drops.
std::string LaterFamilies() {
  std::string o;
  auto add = [&](const std::string& s) { o += (o.empty() ? "" : ",\n") + s; };
  add(R"({"name": "Stop", "layer": "LevelObject", "position": [4.6, 5.6],
          "components": [{"type": "BoxCollider2D", "size": [0.3, 3]}]})");
  std::string pool;
  for (int i = 0; i < 8; ++i)
    pool += std::string(pool.empty() ? "" : ",") + R"({"name": "S", "template": "templates/bullet.json"})";
  add(R"({"name": "Pool", "components": [{"type": "BulletManager"}], "children": [)" + pool + "]}");
  add(R"({"name": "GunA", "template": "templates/gun.json", "position": [-3.8, 6.4]})");
  add(R"({"name": "GunB", "template": "templates/gun.json", "position": [-3.8, 5.0]})");
  add(R"({"name": "Tank", "position": [0, -7.2], "components": [
          {"type": "BoxCollider2D", "size": [7.4, 0.3]},
          {"type": "BoxCollider2D", "size": [0.3, 2.6], "offset": [-3.7, 1.3]},
          {"type": "BoxCollider2D", "size": [0.3, 2.6], "offset": [3.7, 1.3]}]})");
  add(R"({"name": "Water", "template": "templates/water_zone.json", "position": [0, -6.4],
          "scale": [7.1, 1.3]})");
  add(R"({"name": "Fall", "template": "templates/waterfall.json", "position": [3.1, -2.2]})");
  add(R"({"name": "Pour", "template": "templates/liquid.json", "position": [0, -5.6]})");
  add(R"({"name": "Liquid", "template": "templates/liquid_manager.json"})");
  return R"({"format": "tellomi-scene", "version": 1, "objects": [)" + o + "]}";
}

// A busy level at work: the rope wound round 10 pegs and connected, 20 figures sliding down it
// through 10 timed beams that cross it, 10 more on tracks through 10 saws. Figures die and
// arrive inside the measured frames; every 64 frames the dead and the arrived start again.
// With `laterFamilies`, the guns, the water, the drops and a TNT chain lit every 256 frames.
class BusyLevel {
 public:
  static constexpr int kRopeFigures = 20, kTrackFigures = 10, kLasers = 10, kSaws = 10,
                       kBends = 10, kDrops = 300;

  explicit BusyLevel(bool laterFamilies) : later_(laterFamilies) {
    std::vector<GameObject*> pegs;
    const std::vector<Vec2> ring = RingPegs(kBends);
    for (const Vec2& p : ring) pegs.push_back(w.Peg(p));
    const Vec2 out = (ring[0] - kRingCentre).Normalized();
    const Vec2 anchor = ring[0] + out * (kPegRadius + 0.1f) - Vec2{-out.y, out.x} * 2.0f;
    rope = w.WoundRope(pegs, anchor);
    if (!rope) {
      error = "rope template did not load";
      return;
    }
    // Released on the rescue point: connected, as a solved level leaves it.
    rope->endPosition = Vec3{rope->positions.back(), 0};
    rope->atTheEndPos = rope->wasConnected = true;
    rope->OnPointerUp();
    const std::vector<Vec2> ropePath = rope->positions;
    // Three beams from the left edge across the ring, seven rising through the tracks' band left
    // of it, each on and off in its own rhythm.
    for (int k = 0; k < kLasers; ++k) {
      for (GameObject* o : LoadScene(*w.scene, "templates/laser_delay.json")) {
        Transform& t = o->GetTransform();
        if (k < 3) {
          t.SetPosition({-8.5f, -3.9f + 3.4f * float(k), 0});
        } else {
          t.SetPosition({-7.2f + 0.2f * float(k - 3), -7.5f, 0});
          t.SetRotationZ(90);
        }
        if (auto* timed = o->GetComponent<LaserDelay>()) {
          timed->delayTime = timed->currentTime = 0.37f * float(k);
          timed->onTime = 0.4f;
          timed->offTime = 2.0f + 0.1f * float(k);
        }
      }
    }
    // Saws in the tracks' band, inside the ring and outside it, clear of the rope.
    const float sawX[] = {-6.6f, -6.0f, -5.4f, -2.4f, -1.2f, 1.2f, 2.4f, 5.4f, 6.0f, 6.6f};
    for (int k = 0; k < kSaws; ++k) {
      for (GameObject* o : LoadScene(*w.scene, "templates/saw.json"))
        o->GetTransform().SetPosition({sawX[k % 10], -1.2f + 0.5f * float(k % 2), 0});
    }
    for (int i = 0; i < kRopeFigures + kTrackFigures; ++i) {
      for (GameObject* o : LoadScene(*w.scene, "templates/human.json"))
        if (Human* h = o->GetComponent<Human>()) figures.push_back(h);
      tracks_.push_back(i < kRopeFigures ? ropePath : SlideTrack(i - kRopeFigures));
    }
    if (figures.size() != tracks_.size()) {
      error = "human template did not load";
      return;
    }
    if (later_) {
      std::istringstream in(LaterFamilies());
      for (GameObject* top : LoadSceneFromStream(*w.scene, in, "later families"))
        if (auto* pour = top->GetComponent<LiquidGenarate>()) {
          pour->_numLiquid = kDrops;
          pour->_width = 6.6f;
          pour->_height = 1.1f;
        }
    }
    w.scene->RunFrame(1.0 / 60);
    // Figures on the rope leave one after another, as a crowd does.
    startAt_.assign(figures.size(), 1);
    for (size_t i = 0; i < kRopeFigures; ++i) startAt_[i] = 1 + 9 * int64_t(i);
    lastStart_ = *std::max_element(startAt_.begin(), startAt_.end());
  }

  void RunFrame() {
    w.scene->RunFrame(1.0 / 60);
    ++frames;
  }
  // Restarts and the next TNT chain are set up outside the measured time.
  bool NeedsTending() const {
    return frames <= lastStart_ || frames % 64 == 0 || (later_ && frames % 256 == 1);
  }
  void Tend() {
    for (size_t i = 0; i < figures.size(); ++i) {
      Human* h = figures[i];
      if (startAt_[i] == frames) {
        Restart(i);
      } else if (frames % 64 == 0 && startAt_[i] < frames && !h->isMoving) {
        // Dead, or arrived (and perhaps already settled beside the vehicle).
        deaths += h->isDead ? 1 : 0;
        arrivals += h->isDead ? 0 : 1;
        Restart(i);
      }
    }
    if (later_ && frames % 256 == 1) LightTntChain();
  }

  GameWorld w;
  RopeController* rope = nullptr;
  std::vector<Human*> figures;
  std::string error;
  int64_t frames = 0, deaths = 0, arrivals = 0, chains = 0;

 private:
  void Restart(size_t i) {
    Human* h = figures[i];
    h->isMoving = h->isDead = h->wasReach = h->isWaitingForOther = false;
    h->isStartHuman = true;
    h->StopAllSequences();
    if (h->rigi) {
      h->rigi->gravityScale = 0;
      h->rigi->SetBodyType(RigidbodyType2D::Kinematic);
      h->rigi->SetVelocity({0, 0});
    }
    h->Swap(tracks_[i]);
    h->DelaySlideRope();
  }
  // Three fresh crates above the tank, the first lit: the others follow 0.1 s apart.
  void LightTntChain() {
    for (GameObject* o : crates_) w.scene->Destroy(o);
    crates_.clear();
    TNT* first = nullptr;
    for (int k = 0; k < 3; ++k) {
      for (GameObject* o : LoadScene(*w.scene, "templates/tnt.json")) {
        o->GetTransform().SetPosition({-2.1f + 1.05f * float(k), -4.4f, 0});
        crates_.push_back(o);
        if (!first) first = o->GetComponent<TNT>();
      }
    }
    if (first) {
      first->Blow();
      ++chains;
    }
  }

  bool later_;
  std::vector<std::vector<Vec2>> tracks_;
  std::vector<int64_t> startAt_;
  int64_t lastStart_ = 0;
  std::vector<GameObject*> crates_;
};

void BM_LevelFrame(benchmark::State& state) {
  BusyLevel level(state.range(0) == 1);
  if (!level.error.empty()) {
    state.SkipWithError(level.error.c_str());
    return;
  }
  for (auto _ : state) {
    level.RunFrame();
    if (!level.NeedsTending()) continue;
    state.PauseTiming();
    level.Tend();
    state.ResumeTiming();
  }
  int sliding = 0;
  for (Human* h : level.figures) sliding += h->isMoving && !h->isDead ? 1 : 0;
  state.counters["sliding"] = sliding;
  state.counters["deaths"] = double(level.deaths);
  state.counters["arrivals"] = double(level.arrivals);
  state.counters["bends"] = double(level.rope->nodes.size());
  state.counters["connected"] = level.rope->wasConnected ? 1 : 0;
  state.counters["tntChains"] = double(level.chains);
  if (PhysicsSystem* ph = PhysicsSystem::Of(*level.w.scene)) {
    state.counters["bodies"] = double(ph->World().BodyCount());
    state.counters["reports"] = double(ph->World().Reports().size());
  }
}
// Arg 0: rope, beams, saws and figures; 1: with the later families as well.
BENCHMARK(BM_LevelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The busy level with the later families drawn by the software renderer at phone size, the
// liquid pass blending the drops on screen; only the drawing is timed, a frame simulated between.
void BM_LevelFrameDrawn(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  WindowOptions wo;
  wo.headless = true;
  wo.width = 1080;
  wo.height = 1920;
  auto stack = GraphicsStack::Open(wo);
  if (!stack) {
    state.SkipWithError("no headless renderer");
    return;
  }
  Screen().width = wo.width;
  Screen().height = wo.height;
  BusyLevel level(true);
  if (!level.error.empty()) {
    state.SkipWithError(level.error.c_str());
    return;
  }
  // Past the pour, so the drops lie in the tank.
  for (int i = 0; i < 120; ++i) {
    level.RunFrame();
    if (level.NeedsTending()) level.Tend();
  }
  Graphics graphics = stack->Get();
  Renderer& renderer = stack->GetRenderer();
  for (auto _ : state) {
    state.PauseTiming();
    level.RunFrame();
    if (level.NeedsTending()) level.Tend();
    state.ResumeTiming();
    renderer.BeginFrame(Color::Black());
    DrawWorld(*level.w.scene, graphics);
    renderer.Flush();
    renderer.EndFrame();
  }
}
BENCHMARK(BM_LevelFrameDrawn)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
