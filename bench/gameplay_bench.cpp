// Gameplay costs: one physics step of the dragged rope with 0..40 bends (against a bare Box2D
// world of the same shapes), and one whole frame of a busy level at work: a connected rope with
// 10 bends, 30 figures sliding, dying in beams and saws and arriving. The frame budget we aim for
// is 0.5 ms.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "figures/human.h"
#include "objects/laser.h"
#include "objects/obstance.h"
#include "platform/content/scene_io.h"
#include "platform/core/assets.h"
#include "platform/graphics/renderers.h"
#include "platform/input/input.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"
#include "platform/scene/transform.h"
#include "platform/store/active_store.h"
#include "platform/store/key_value_store.h"
#include "platform/view/camera.h"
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

// A busy level at work: the rope wound round 10 pegs and connected, 20 figures sliding down it
// through 10 timed beams that cross it, 10 more on tracks through 10 saws. Figures die and
// arrive inside the measured frames; every 64 frames the dead and the arrived start again.
void BM_LevelFrame(benchmark::State& state) {
  constexpr int kRopeFigures = 20, kTrackFigures = 10, kLasers = 10, kSaws = 10, kBends = 10;
  GameWorld w;
  std::vector<GameObject*> pegs;
  const std::vector<Vec2> ring = RingPegs(kBends);
  for (const Vec2& p : ring) pegs.push_back(w.Peg(p));
  const Vec2 out = (ring[0] - kRingCentre).Normalized();
  const Vec2 anchor = ring[0] + out * (kPegRadius + 0.1f) - Vec2{-out.y, out.x} * 2.0f;
  RopeController* rope = w.WoundRope(pegs, anchor);
  if (!rope) {
    state.SkipWithError("rope template did not load");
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
  std::vector<Human*> figures;
  std::vector<std::vector<Vec2>> tracks;
  for (int i = 0; i < kRopeFigures + kTrackFigures; ++i) {
    for (GameObject* o : LoadScene(*w.scene, "templates/human.json"))
      if (Human* h = o->GetComponent<Human>()) figures.push_back(h);
    tracks.push_back(i < kRopeFigures ? ropePath : SlideTrack(i - kRopeFigures));
  }
  if (figures.size() != tracks.size()) {
    state.SkipWithError("human template did not load");
    return;
  }
  w.scene->RunFrame(1.0 / 60);
  auto restart = [&](size_t i) {
    Human* h = figures[i];
    h->isMoving = h->isDead = h->wasReach = h->isWaitingForOther = false;
    h->isStartHuman = true;
    h->StopAllSequences();
    if (h->rigi) {
      h->rigi->gravityScale = 0;
      h->rigi->SetBodyType(RigidbodyType2D::Kinematic);
      h->rigi->SetVelocity({0, 0});
    }
    h->Swap(tracks[i]);
    h->DelaySlideRope();
  };
  // Figures on the rope leave one after another, as a crowd does.
  std::vector<int64_t> startAt(figures.size(), 0);
  for (size_t i = 0; i < figures.size(); ++i) startAt[i] = i < kRopeFigures ? 1 + 9 * int64_t(i) : 1;

  const int64_t lastStart = *std::max_element(startAt.begin(), startAt.end());
  int64_t frames = 0, deaths = 0, arrivals = 0;
  for (auto _ : state) {
    w.scene->RunFrame(1.0 / 60);
    ++frames;
    if (frames > lastStart && frames % 64 != 0) continue;
    state.PauseTiming();
    for (size_t i = 0; i < figures.size(); ++i) {
      Human* h = figures[i];
      if (startAt[i] == frames) {
        restart(i);
      } else if (frames % 64 == 0 && startAt[i] < frames && !h->isMoving) {
        // Dead, or arrived (and perhaps already settled beside the vehicle).
        deaths += h->isDead ? 1 : 0;
        arrivals += h->isDead ? 0 : 1;
        restart(i);
      }
    }
    state.ResumeTiming();
  }
  int sliding = 0;
  for (Human* h : figures) sliding += h->isMoving && !h->isDead ? 1 : 0;
  state.counters["sliding"] = sliding;
  state.counters["deaths"] = double(deaths);
  state.counters["arrivals"] = double(arrivals);
  state.counters["bends"] = double(rope->nodes.size());
  state.counters["connected"] = rope->wasConnected ? 1 : 0;
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
