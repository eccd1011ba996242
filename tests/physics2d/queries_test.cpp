/*
 * Checks the scene-level physics queries and what builds on them: ray casts and circle overlaps
 * with masks and triggers, the layer collision table, and which object a pointer press goes to.
 * Most of the tests are tables, where a fixture takes one row as its parameter and the row's name
 * becomes part of the test name. Queries run straight after the objects are made, while the layer
 * and pointer tests need stepped frames for contacts and input to be handled.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "physics2d/physics2d_test_util.h"
#include "platform/input/input.h"
#include "platform/view/camera.h"

namespace tellomi::test {
namespace {

constexpr uint32_t Layer(int l) {
  return 1u << l;
}

// Along +x from the origin: a trigger, a box on layer 8, a box on layer 9.
class RaycastTest : public PhysicsTest {
 public:
  // Each box is 1 wide, so along the ray the trigger spans 0.5 to 1.5, the near box 2 to 3 and the
  // far box 4.5 to 5.5. The trigger shares layer 8 with the near box, so only the trigger flag
  // tells the two apart.
  RaycastTest() {
    GameObject* ghost = Make("Ghost", {1, 0});
    ghost->SetLayer(8);
    Box(ghost, {1, 1}, true);
    GameObject* nearBox = Make("Near", {2.5f, 0});
    nearBox->SetLayer(8);
    nearRb = Body(nearBox, RigidbodyType2D::Kinematic);
    Box(nearBox, {1, 1});
    GameObject* farBox = Make("Far", {5, 0});
    farBox->SetLayer(9);
    Box(farBox, {1, 1});
  }
  Rigidbody2D* nearRb = nullptr;
};

struct RayCase {
  const char* name;
  Vec2 origin;
  float distance;
  uint32_t mask;
  bool triggers;
  const char* hit;  // null: nothing
  float hitDistance;
  Vec2 normal;
};

class RaycastCaseTest : public RaycastTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RaycastCaseTest, FindsTheNearestOnTheMask) {
  const RayCase& c = GetParam();
  RaycastHit2D hit = Physics2D::Raycast(scene, c.origin, {1, 0}, c.distance, c.mask, c.triggers);
  if (!c.hit) {
    // The streamed name is evaluated only when the check fails, that is when there is a hit, so a
    // null collider is not dereferenced on a pass.
    EXPECT_FALSE(hit) << hit.collider->Object().Name();
    return;
  }
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.collider->Object().Name(), c.hit);
  EXPECT_NEAR(hit.distance, c.hitDistance, 1e-3f);
  // Holds because the cast above always goes along +x with a unit direction.
  EXPECT_NEAR(hit.point.x, c.origin.x + c.hitDistance, 1e-3f);
  EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-3f);
  // An infinite ray has no meaningful fraction, so only finite rows check it: a hit at 2 on a ray
  // of 10 gives 0.2.
  if (std::isfinite(c.distance)) {
    EXPECT_NEAR(hit.fraction, c.hitDistance / c.distance, 1e-3f);
  }
}

constexpr float kInf = Physics2D::kInfinity;
// Row names must be unique and made of letters and digits, since they end up in the test names.
// The ray of 1.9 stops just before the near face at 2, and the start inside reports distance 0
// with the reversed direction as normal.
INSTANTIATE_TEST_SUITE_P(
    Queries, RaycastCaseTest,
    ::testing::Values(
        RayCase{"SkipsTriggers", {0, 0}, 10, kEveryLayer, false, "Near", 2, {-1, 0}},
        RayCase{"TriggersWhenAsked", {0, 0}, 10, kEveryLayer, true, "Ghost", 0.5f, {-1, 0}},
        RayCase{"MaskPicksLayer", {0, 0}, kInf, Layer(9), false, "Far", 4.5f, {-1, 0}},
        RayCase{"MaskWithNothing", {0, 0}, kInf, Layer(10), false, nullptr, 0, {}},
        RayCase{"TooShort", {0, 0}, 1.9f, kEveryLayer, false, nullptr, 0, {}},
        RayCase{"StartsInside", {2.5f, 0}, 10, kEveryLayer, false, "Near", 0, {-1, 0}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RaycastTest, HitCarriesTheBodyAndIgnoreRaycastIsSkippedByDefault) {
  RaycastHit2D hit = Physics2D::Raycast(scene, {0, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.rigidbody, nearRb);

  // The screen spans x from 0.15 to 0.25, in front of everything else. The default mask leaves out
  // layer 2, so the cast still finds the near box; only the explicit mask for every layer sees the
  // screen.
  GameObject* screen = Make("Screen", {0.2f, 0});
  screen->SetLayer(2);
  Box(screen, {0.1f, 1});
  EXPECT_EQ(Physics2D::Raycast(scene, {0, 0}, {1, 0}).collider->Object().Name(), "Near");
  EXPECT_EQ(Physics2D::Raycast(scene, {0, 0}, {1, 0}, 10, kEveryLayer).collider->Object().Name(),
            "Screen");
  // The scene-less form uses the scene that ran last.
  Step(1);
  EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}).collider->Object().Name(), "Near");
}

TEST_F(RaycastTest, OverlapCircleFindsTriggersToo) {
  auto names = [](const std::vector<Collider2D*>& found) {
    std::vector<std::string> out;
    for (Collider2D* c : found) out.push_back(c->Object().Name());
    return out;
  };
  // The circle spans x from 0.9 to 2.1, so it overlaps the trigger and just reaches the near box
  // at 2.
  EXPECT_EQ(names(Physics2D::OverlapCircleAll(scene, {1.5f, 0}, 0.6f)),
            (std::vector<std::string>{"Ghost", "Near"}));
  EXPECT_EQ(names(Physics2D::OverlapCircleAll(scene, {1.5f, 0}, 0.6f, Layer(9))),
            std::vector<std::string>{});
  // This one spans 1 to 7 and touches all three boxes, so the mask alone reduces the result to the
  // far one.
  EXPECT_EQ(names(Physics2D::OverlapCircleAll(scene, {4, 0}, 3, Layer(9))),
            (std::vector<std::string>{"Far"}));
}

struct LayerCase {
  const char* name;
  bool ignore;
  bool rests;
};

class LayerMatrixTest : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerMatrixTest, IgnoredLayersPassThrough) {
  if (GetParam().ignore) Physics2D::IgnoreLayerCollision(8, 9);
  // Set as (8, 9) but read as (9, 8): the table must not depend on the order of the pair.
  EXPECT_EQ(Physics2D::GetIgnoreLayerCollision(9, 8), GetParam().ignore);
  GameObject* ground = Ground();
  ground->SetLayer(9);
  GameObject* ball = Make("Ball", {0, 1});
  ball->SetLayer(8);
  Body(ball);
  Circle(ball, 0.5f);
  auto* log = ball->AddComponent<ReportLog>();
  // 60 steps are 1.2 s. The ball's lower edge starts 0.5 above the floor and needs about 0.32 s to
  // reach it, so it has time to settle, or to fall well below zero when the layers ignore each
  // other.
  Step(60);
  // Exactly one enter: a ball that has come to rest must not begin the contact again.
  EXPECT_EQ(log->Count("CollisionEnter Ground"), GetParam().rests ? 1 : 0);
  EXPECT_EQ(ball->GetTransform().Position2D().y > 0, GetParam().rests);
}

INSTANTIATE_TEST_SUITE_P(Queries, LayerMatrixTest,
                         ::testing::Values(LayerCase{"Collide", false, true},
                                           LayerCase{"Ignore", true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

class PressLog : public Component {
 public:
  int downs = 0;
  Vec2 where;
  void OnPointerDown(const PointerEvent& e) override {
    ++downs;
    where = e.worldPosition;
  }
};

struct PickCase {
  const char* name;
  float zFirst, zSecond;  // the second is created later
  int layerSecond;
  const char* taker;  // "First", "Second"
};

class PickTest : public PhysicsTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickTest, PressGoesToTheNearestCollider) {
  const PickCase& c = GetParam();
  InputSystem* input = scene.AddSystem(std::make_unique<InputSystem>());
  GameObject* cam = Make("Cam", {0, 0});
  cam->SetTag("MainCamera");
  Camera* camera = cam->AddComponent<Camera>();
  GameObject* first = Make("First", {1, 1});
  // This replaces the position given to Make, since only the local position carries the depth that
  // the rows vary.
  first->GetTransform().SetLocalPosition({1, 1, c.zFirst});
  Circle(first, 1);
  auto* firstLog = first->AddComponent<PressLog>();
  GameObject* second = Make("Second", {1, 1});
  second->GetTransform().SetLocalPosition({1.5f, 1, c.zSecond});
  second->SetLayer(c.layerSecond);
  // A trigger on purpose: it must be able to take presses just like the solid circle.
  Box(second, {1, 1}, true);
  auto* secondLog = second->AddComponent<PressLog>();
  Step(1);

  // (1.2, 1) lies inside both the circle around (1, 1) and the box spanning x from 1 to 2, so only
  // depth, layer and age can decide.
  input->QueuePointerDown(camera->WorldToScreen({1.2f, 1}));
  Step(1);
  EXPECT_EQ(input->PressedObject(), std::string(c.taker) == "First" ? first : second);
  PressLog* taker = std::string(c.taker) == "First" ? firstLog : secondLog;
  // The sum shows that the press went to one object and did not reach the one behind it as well.
  EXPECT_EQ(firstLog->downs + secondLog->downs, 1);
  EXPECT_EQ(taker->downs, 1);
  EXPECT_NEAR(taker->where.x, 1.2f, 0.02f);

  // Release and new press are queued for the same frame and must be handled in that order, or the
  // old object would still be held.
  input->QueuePointerUp(camera->WorldToScreen({1.2f, 1}));
  input->QueuePointerDown(camera->WorldToScreen({-3, -3}));
  Step(1);
  EXPECT_EQ(input->PressedObject(), nullptr) << "empty space takes nothing";
}

// The smaller z is the nearer one here. At equal depth the object created later wins, and an
// object on layer 2 is passed over even when it is nearer.
INSTANTIATE_TEST_SUITE_P(Queries, PickTest,
                         ::testing::Values(PickCase{"NearerFirst", -1, 0, 0, "First"},
                                           PickCase{"NearerSecond", 0, -1, 0, "Second"},
                                           PickCase{"TieGoesToNewest", 0, 0, 0, "Second"},
                                           PickCase{"IgnoreRaycastLayer", 0, -1, 2, "First"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tellomi::test
