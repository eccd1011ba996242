// The showcase's small behaviours, and the showcase scene itself drawn frame after frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "graphics/graphics_fixture.h"
#include "platform/animation/animator.h"
#include "platform/animation/particles.h"
#include "platform/animation/tween.h"
#include "platform/content/scene_io.h"
#include "platform/demo/showcase_components.h"
#include "platform/graphics/graphics_stack.h"
#include "platform/graphics/renderers.h"
#include "platform/graphics/skeleton_animation.h"
#include "platform/graphics/ui_hook.h"
#include "platform/input/input.h"
#include "platform/ui/image.h"

namespace tellomi {
namespace {

// Frame counts below convert at 60 to the second: 30 frames are 0.5 s of game time.
constexpr double kDt = 1.0 / 60;

void Frames(Scene& scene, int n) {
  for (int i = 0; i < n; ++i) scene.RunFrame(kDt);
}

// Built hidden and then shown, as the scene loader does, so the animator wakes with its
// controller named.
GameObject* Button(Scene& scene, const char* name, DemoButtonFx*& fx, Animator*& animator) {
  GameObject* button = scene.CreateObject(name);
  // Staying inactive until the caller's SetActive(true) also lets a test set fields such as
  // autoPressDelay before the components wake.
  button->SetActive(false);
  button->AddComponent<ui::Image>();
  animator = button->AddComponent<Animator>();
  animator->controller = "animations/showcase/button.json";
  fx = button->AddComponent<DemoButtonFx>();
  return button;
}

TEST(Spinner, TurnsAtItsSpeedAndKeepsTheAngleSmall) {
  Scene scene;
  auto* spinner = scene.CreateObject("Saw")->AddComponent<Spinner>();
  spinner->speed = -90;
  Frames(scene, 30);
  EXPECT_NEAR(spinner->GetTransform().LocalRotationZ(), -45, 1e-3);
  Frames(scene, 270);  // 5 s in all: -450 degrees
  // A whole turn drops out of the angle: -450 + 360 = -90.
  EXPECT_NEAR(spinner->GetTransform().LocalRotationZ(), -90, 1e-2);
  scene.GetClock().SetTimeScale(0);
  Frames(scene, 10);
  EXPECT_NEAR(spinner->GetTransform().LocalRotationZ(), -90, 1e-2) << "game time stands still";
}

TEST(TextureScroller, ScrollsItsLineAndWraps) {
  Scene scene;
  GameObject* rope = scene.CreateObject("Rope");
  auto* line = rope->AddComponent<LineRenderer>();
  auto* scroller = rope->AddComponent<TextureScroller>();
  scroller->speed = {-1.5f, 0};
  Frames(scene, 20);
  EXPECT_NEAR(line->textureOffset.x, -0.5f, 1e-4);
  Frames(scene, 40);  // -1.5 repeats in all
  // The wrap keeps the sign: -1.5 loses one whole repeat and leaves -0.5, not 0.5.
  EXPECT_NEAR(line->textureOffset.x, -0.5f, 1e-3);
  EXPECT_GT(line->textureOffset.x, -1);
}

TEST(DemoPathMover, VisitsThePointsAndComesBackRoundAClosedPath) {
  Scene scene;
  GameObject* balloon = scene.CreateObject("Balloon");
  balloon->GetTransform().SetPosition2D({0, 0});
  auto* mover = balloon->AddComponent<DemoPathMover>();
  // The balloon's own position is the first corner, so these three points complete a square of
  // side 2. The far corner (2, 2) is half-way round, reached about 2 s into the 4 s lap.
  mover->points = {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  mover->smooth = false;
  mover->duration = 4;
  Frames(scene, 1);  // Start
  double best = 1e9;
  for (int i = 0; i < 120; ++i) {
    scene.RunFrame(kDt);
    // The closest approach is kept because a frame need not land exactly on the corner.
    best = std::min(best, double(Vec2::Distance(balloon->GetTransform().Position2D(), {2, 2})));
  }
  EXPECT_LT(best, 0.1) << "passes the far corner";
  Frames(scene, 120);  // 4 s: one lap
  EXPECT_LT(Vec2::Distance(balloon->GetTransform().Position2D(), {0, 0}), 0.1);
  // One tween still belongs to the balloon after a full lap, so the path did not end with it.
  EXPECT_EQ(TweenRunner::Of(scene).CountFor(balloon), 1u) << "loops forever";
}

// The showcase's button controller: a press plays the press clip, whose events reach the
// component, and the animator settles back in Idle at rest size.
TEST(DemoButtonFx, PressPlaysTheClipAndItsEventsComeBack) {
  Scene scene;
  DemoButtonFx* fx = nullptr;
  Animator* animator = nullptr;
  GameObject* button = Button(scene, "Play", fx, animator);
  button->SetActive(true);
  // Two frames let the animator wake and enter Idle before the press; the log is watched from
  // after that point.
  Frames(scene, 2);
  ASSERT_EQ(animator->CurrentStateName(), "Idle");
  LogLines warnings;
  fx->Call("Press", {});
  Frames(scene, 2);
  EXPECT_EQ(animator->CurrentStateName(), "Press");
  EXPECT_EQ(fx->sfxCount, 1);
  EXPECT_NE(button->GetTransform().LocalScale().x, 1);
  Frames(scene, 60);
  EXPECT_EQ(fx->activeCount, 1);
  EXPECT_FALSE(animator->GetBool("Active"));
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  EXPECT_FLOAT_EQ(button->GetTransform().LocalScale().x, 1);
  // The message after << is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(warnings.lines.empty()) << warnings.lines.front();
}

TEST(DemoButtonFx, TimedPressesRepeat) {
  Scene scene;
  DemoButtonFx* fx = nullptr;
  Animator* animator = nullptr;
  GameObject* button = Button(scene, "Shop", fx, animator);
  fx->autoPressDelay = 0.5f;
  fx->autoPressInterval = 1;
  button->SetActive(true);
  // 20 frames are 0.33 s, still short of the first press at 0.5 s.
  Frames(scene, 20);
  EXPECT_EQ(fx->presses, 0);
  Frames(scene, 150);  // to 2.8 s: presses at 0.5, 1.5 and 2.5
  EXPECT_EQ(fx->presses, 3);
  // The third press, at 2.5 s, has about 0.33 s left for its clip to reach the event counted here.
  EXPECT_EQ(fx->activeCount, 3);
}

// The showcase drawn headless at a quarter of its phone size, every frame for three seconds.
class ShowcaseScene : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Screen();
    WindowOptions opt;
    opt.headless = true;
    opt.width = 270;
    opt.height = 480;
    stack_ = GraphicsStack::Open(opt);
    ASSERT_NE(stack_, nullptr);
    renderer_ = &stack_->GetRenderer();
    graphics_ = stack_->Get();
    // Screen() is shared by the whole process, so it is set to the window's size here and put back
    // in TearDown.
    Screen().width = opt.width;
    Screen().height = opt.height;
    scene_ = std::make_unique<Scene>();
    scene_->AddSystem(std::make_unique<InputSystem>());
    scene_->AddDefaultSystems();
  }
  void TearDown() override {
    // The scene goes before the stack, so its drawables are gone before the renderer and caches
    // used to draw them.
    scene_.reset();
    stack_.reset();
    Screen() = saved_;
  }
  void Frame() {
    scene_->RunFrame(kDt);
    Camera* cam = Camera::Main();
    renderer_->BeginFrame(cam ? cam->backgroundColor : Color::Black());
    DrawWorld(*scene_, graphics_);
    // Flushing between the world and the interface lets worldCalls count the world alone; the
    // interface's calls are added to the same frame afterwards.
    renderer_->Flush();
    worldCalls = renderer_->CurrentStats().drawCalls;
    DrawUiLayer(*scene_, graphics_);
    renderer_->EndFrame();
  }
  template <class T>
  T* Find(const char* path) {
    GameObject* o = scene_->FindPath(path);
    // Null means either no object at the path or no such component on it, so callers assert on the
    // result before using it.
    return o ? o->GetComponent<T>() : nullptr;
  }

  std::unique_ptr<GraphicsStack> stack_;
  Renderer* renderer_ = nullptr;
  Graphics graphics_;
  std::unique_ptr<Scene> scene_;
  ScreenInfo saved_;
  int worldCalls = 0;
};

TEST_F(ShowcaseScene, RunsCleanlyWithEverythingPlayingInFewDrawCalls) {
  // Watching starts before the load, so warnings from reading the scene fail the test as well as
  // those from playing it.
  LogLines problems;
  LoadScene(*scene_, "scenes/showcase.json");
  int mostCalls = 0;
  auto* fill = Find<ui::Image>("/UI/Panel/Progress/Fill");
  ASSERT_NE(fill, nullptr);
  // Lowest and highest fill seen, each seeded at the opposite end so that the first readings
  // replace them.
  float fillSeen[2] = {1, 0};
  for (int i = 0; i < 180; ++i) {
    Frame();
    // Read after Frame() has ended the frame, so this covers world and interface together.
    mostCalls = std::max(mostCalls, renderer_->LastFrameStats().drawCalls);
    fillSeen[0] = std::min(fillSeen[0], fill->fillAmount);
    fillSeen[1] = std::max(fillSeen[1], fill->fillAmount);
  }
  EXPECT_TRUE(problems.lines.empty()) << problems.lines.front();
  // Batching: sprites sharing a picture, one item per particle system, the figures together.
  EXPECT_LT(mostCalls, 50);
  fprintf(stderr, "CALLS %d world %d\n", mostCalls, worldCalls);
  // More items than draw calls means that some items shared a call; with 80 items and 40 calls, a
  // call carries two on average.
  EXPECT_GT(renderer_->LastFrameStats().items, mostCalls);

  struct Figure {
    const char* path;
    const char* animation;
  };
  for (Figure f : {Figure{"/House1/Scared", "scare"}, Figure{"/Hanging", "rope"},
                   Figure{"/Jumper", "jump"}, Figure{"/Cheering", "cheer"}}) {
    auto* fig = Find<SkeletonAnimation>(f.path);
    ASSERT_NE(fig, nullptr) << f.path;
    EXPECT_TRUE(fig->Ready()) << f.path;
    EXPECT_EQ(fig->CurrentAnimation(), f.animation) << f.path;
  }
  auto* play = Find<DemoButtonFx>("/UI/Panel/PlayButton");
  ASSERT_NE(play, nullptr);
  // The test feeds no input, so a count of one or more shows that the button pressed itself and
  // the clip's events arrived.
  EXPECT_GE(play->sfxCount, 1);
  EXPECT_GE(play->activeCount, 1);
  EXPECT_LT(fillSeen[0], 0.2f);
  EXPECT_GT(fillSeen[1], 0.8f);
  for (const char* effect : {"/House1/Flames", "/House1/Smoke", "/Sparks", "/Confetti"}) {
    auto* ps = Find<ParticleSystem>(effect);
    ASSERT_NE(ps, nullptr) << effect;
    EXPECT_GT(ps->ParticleCount(), 0u) << effect;
  }
}

}  // namespace
}  // namespace tellomi
#include "platform/render/draw_list.h"
#include "platform/ui/ui_pass.h"
namespace tellomi {
namespace {
// Prints where the draw calls go and sets no expectations of its own. It first measures what the
// world saves without each drawable in turn, then lists the batches planned for the interface.
TEST_F(ShowcaseScene, ZZBreakdown) {
  LoadScene(*scene_, "scenes/showcase.json");
  for (int i = 0; i < 60; ++i) Frame();
  ui::UiDrawList list;
  ui::RendererUiAssets assets(*graphics_.textures, *graphics_.texts);
  ui::BuildUi(*scene_, list, &assets);
  // Redraws the same moment, with no RunFrame in between, so two counts differ only by which
  // drawables are enabled.
  auto world = [&] {
    renderer_->BeginFrame(Color::Black());
    DrawWorld(*scene_, graphics_);
    renderer_->Flush();
    int c = renderer_->CurrentStats().drawCalls;
    renderer_->EndFrame();
    return c;
  };
  int all = world();
  // The list is held in a local vector, so switching drawables off and on inside the loop does not
  // disturb the iteration.
  std::vector<WorldDrawable*> ds = EnabledDrawables();
  fprintf(stderr, "world %d, %zu drawables\n", all, ds.size());
  for (WorldDrawable* d : ds) {
    d->SetEnabled(false);
    int c = world();
    // Switched back on before the next one is tried, so each saving is measured against the full
    // world.
    d->SetEnabled(true);
    // With 12 calls in all and 10 without this drawable, it prints -2. One that shares its batch
    // with others can print -0, so the savings need not add up to the total.
    fprintf(stderr, "  %s %s order %d: -%d\n", d->Object().Path().c_str(),
            std::string(d->TypeName()).c_str(), d->sortingOrder, all - c);
  }
  auto order = SortedDrawOrder(list.items);
  auto batches = PlanBatches(list.items, order);
  fprintf(stderr, "ui items %zu batches %zu\n", list.items.size(), batches.size());
  for (auto b : batches) {
    // A batch's first is a place in the sorted order, not in list.items, so the item is reached
    // through order. With first 3 and order[3] equal to 7, the batch begins at item 7.
    const DrawItem& it = list.items[order[b.first]];
    fprintf(stderr, "  tex %u count %u order %d clip %d  (%d,%d) \n", it.texture.id, b.count,
            it.order, it.clipped, int(it.vertices[0].position.x), int(it.vertices[0].position.y));
  }
}
}  // namespace
}  // namespace tellomi
