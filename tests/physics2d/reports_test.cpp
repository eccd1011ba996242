/*
 * Drives small scenes step by step and compares the collision and trigger reports that components
 * on both sides of a pair receive. A test places objects with the fixture's helpers, attaches a
 * ReportLog to the sides it watches, steps the scene and reads the logs, so a log has to be in
 * place before the steps it should hear. Covered are plain contacts and triggers, pairs cut short
 * by switching one side off, colliders on child objects, and stay reports for bodies that sleep.
 */
#include <functional>
#include <string>
#include <vector>

#include "physics2d/physics2d_test_util.h"

namespace tellomi::test {
namespace {

using Strings = std::vector<std::string>;

class ReportsTest : public PhysicsTest {};

TEST_F(ReportsTest, ContactBeginsStaysAndEndsWithPointsOnBothSides) {
  GameObject* ground = Ground();
  auto* groundLog = ground->AddComponent<ReportLog>();
  GameObject* ball = Make("Ball", {0, 1});
  Rigidbody2D* rb = Body(ball);
  CircleCollider2D* circle = Circle(ball, 0.5f);
  auto* ballLog = ball->AddComponent<ReportLog>();

  Step(60);
  // Folded() shows a run of equal reports as one entry, so sixty steps compare as two strings,
  // while Count still sees the repeats.
  EXPECT_EQ(ballLog->Folded(), (Strings{"CollisionEnter Ground", "CollisionStay Ground"}));
  EXPECT_EQ(groundLog->Folded(), (Strings{"CollisionEnter Ball", "CollisionStay Ball"}));
  EXPECT_GT(ballLog->Count("CollisionStay Ground"), 30) << "stay comes every step";

  ASSERT_EQ(ballLog->enters.size(), 1u);
  const Collision2D& seen = ballLog->enters[0];
  // A report is told from its receiver's side: collider, gameObject and rigidbody belong to the
  // other party, otherCollider and otherRigidbody to the receiver. The ground has no body, hence
  // the null.
  EXPECT_EQ(seen.collider, ground->GetComponent<BoxCollider2D>());
  EXPECT_EQ(seen.otherCollider, circle);
  EXPECT_EQ(seen.gameObject, ground);
  EXPECT_EQ(seen.rigidbody, nullptr);
  EXPECT_EQ(seen.otherRigidbody, rb);
  ASSERT_GE(seen.ContactCount(), 1);
  EXPECT_NEAR(seen.contacts[0].point.y, 0, 0.05f);
  EXPECT_GT(seen.contacts[0].normal.y, 0.99f) << "normal points at the receiver";
  // The ground's velocity is zero, so a ball falling at -3 would give 0 - (-3) = 3. The ground's
  // own report further down must show both the normal and this velocity with the opposite sign.
  EXPECT_GT(seen.relativeVelocity.y, 1.0f) << "the ground's velocity minus the falling ball's";

  ASSERT_EQ(groundLog->enters.size(), 1u);
  const Collision2D& felt = groundLog->enters[0];
  EXPECT_EQ(felt.collider, circle);
  EXPECT_EQ(felt.gameObject, ball);
  EXPECT_EQ(felt.rigidbody, rb);
  ASSERT_GE(felt.ContactCount(), 1);
  EXPECT_LT(felt.contacts[0].normal.y, -0.99f);
  EXPECT_LT(felt.relativeVelocity.y, -1.0f);

  // Lifted to y = 5, the ball cannot fall back within three steps, so one exit per side is the
  // right count.
  rb->SetPosition({0, 5});
  Step(3);
  EXPECT_EQ(ballLog->Folded().back(), "CollisionExit Ground");
  EXPECT_EQ(ballLog->Count("CollisionExit Ground"), 1);
  EXPECT_EQ(groundLog->Count("CollisionExit Ball"), 1);
}

TEST_F(ReportsTest, TriggerEntersStaysAndExitsAsABodyFallsThrough) {
  GameObject* zone = Make("Zone", {0, 0});
  // The zone spans y from -0.5 to 0.5. A ball of radius 0.25 starting at 1.5 overlaps it while its
  // centre is between 0.75 and -0.75, then has to be clear again before the steps run out.
  Box(zone, {4, 1}, true);
  auto* zoneLog = zone->AddComponent<ReportLog>();
  GameObject* ball = Make("Ball", {0, 1.5f});
  Body(ball);
  Circle(ball, 0.25f);
  auto* ballLog = ball->AddComponent<ReportLog>();

  Step(80);
  EXPECT_EQ(ballLog->Folded(),
            (Strings{"TriggerEnter Zone", "TriggerStay Zone", "TriggerExit Zone"}));
  EXPECT_EQ(zoneLog->Folded(),
            (Strings{"TriggerEnter Ball", "TriggerStay Ball", "TriggerExit Ball"}));
  EXPECT_LT(ball->GetTransform().Position2D().y, -1.0f) << "a trigger does not stop a body";
}

// A ball resting on the ground inside a trigger zone is switched off, then on again.
struct SwitchCase {
  const char* name;
  std::function<void(Scene&, GameObject*)> off;
  std::function<void(GameObject*)> on;  // null: the ball is gone for good
  int ownSideExits;                     // exits the ball's own log hears; -1: ball destroyed
};

class SwitchOffTest : public PhysicsTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchOffTest, EndsNowAndBeginsAgainWhenBack) {
  const SwitchCase& c = GetParam();
  GameObject* ground = Ground();
  auto* groundLog = ground->AddComponent<ReportLog>();
  // Clear of the ground: a static trigger reports static colliders too.
  GameObject* zone = Make("Zone", {0, 1});
  // The box spans y from 0.1 to 1.9, so it misses the ground at 0 but holds a ball resting at y =
  // 0.5.
  Box(zone, {3, 1.8f}, true);
  auto* zoneLog = zone->AddComponent<ReportLog>();
  GameObject* ball = Make("Ball", {0, 0.6f});
  Body(ball);
  Circle(ball, 0.5f);
  auto* ballLog = ball->AddComponent<ReportLog>();
  Step(30);
  ASSERT_EQ(groundLog->Count("CollisionEnter Ball"), 1);
  ASSERT_EQ(zoneLog->Count("TriggerEnter Ball"), 1);
  // From here the logs hold just what the switch causes. With the old enters left in, the full
  // sequences compared at the end would not match.
  groundLog->log.clear();
  zoneLog->log.clear();
  ballLog->log.clear();

  c.off(scene, ball);
  Step(4);
  // A destroyed ball lives on until the end of the frame, so a last stay may come first.
  EXPECT_EQ(groundLog->Folded().back(), "CollisionExit Ball");
  EXPECT_EQ(groundLog->Count("CollisionExit Ball"), 1);
  EXPECT_EQ(zoneLog->Folded().back(), "TriggerExit Ball");
  EXPECT_EQ(zoneLog->Count("TriggerExit Ball"), 1);
  // With -1 the ball and the log on it are destroyed by now, so ballLog must not be read.
  if (c.ownSideExits >= 0) {
    EXPECT_EQ(ballLog->Count("CollisionExit Ground"), c.ownSideExits);
    EXPECT_EQ(ballLog->Count("TriggerExit Zone"), c.ownSideExits);
    // back() needs a non-empty vector, and a ball that expects no exits may have heard nothing.
    if (!ballLog->log.empty()) {
      EXPECT_NE(ballLog->log.back().find("Exit"), std::string::npos);
    }
  }
  if (!c.on) return;

  c.on(ball);
  Step(2);
  // The logs were not cleared after the switch-off, so the list starts with that exit and goes on
  // with the new enter and stay.
  EXPECT_EQ(groundLog->Folded(),
            (Strings{"CollisionExit Ball", "CollisionEnter Ball", "CollisionStay Ball"}));
  EXPECT_EQ(zoneLog->Folded(),
            (Strings{"TriggerExit Ball", "TriggerEnter Ball", "TriggerStay Ball"}));
}

// The last number is 1 where the ball's object stays active and can still hear its exit, and 0
// where the object itself is inactive. The name generator feeds the test names, so the names must
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Reports, SwitchOffTest,
    ::testing::Values(
        SwitchCase{
            "ColliderDisabled",
            [](Scene&, GameObject* b) { b->GetComponent<CircleCollider2D>()->SetEnabled(false); },
            [](GameObject* b) { b->GetComponent<CircleCollider2D>()->SetEnabled(true); }, 1},
        SwitchCase{"ObjectDeactivated", [](Scene&, GameObject* b) { b->SetActive(false); },
                   [](GameObject* b) { b->SetActive(true); }, 0},
        SwitchCase{"BodyNotSimulated",
                   [](Scene&, GameObject* b) { b->GetComponent<Rigidbody2D>()->simulated = false; },
                   [](GameObject* b) { b->GetComponent<Rigidbody2D>()->simulated = true; }, 1},
        SwitchCase{"ColliderDestroyed",
                   [](Scene& s, GameObject* b) { s.Destroy(b->GetComponent<CircleCollider2D>()); },
                   nullptr, 1},
        SwitchCase{"ObjectDestroyed", [](Scene& s, GameObject* b) { s.Destroy(b); }, nullptr, -1}),
    [](const auto& p) { return std::string(p.param.name); });

// The body sits on the crate and the box on its child, so one contact is reported to both objects.
// To the ground, gameObject is the crate, while the logged text names Foot, the collider's object.
TEST_F(ReportsTest, ChildColliderReportsReachTheBodyObjectToo) {
  GameObject* ground = Ground();
  auto* groundLog = ground->AddComponent<ReportLog>();
  GameObject* crate = Make("Crate", {0, 2});
  Rigidbody2D* rb = Body(crate);
  auto* crateLog = crate->AddComponent<ReportLog>();
  GameObject* foot = Make("Foot", {0, 1.5f}, crate);
  BoxCollider2D* box = Box(foot, {1, 1});
  auto* footLog = foot->AddComponent<ReportLog>();

  Step(60);
  EXPECT_EQ(box->attachedRigidbody(), rb);
  EXPECT_EQ(crateLog->Count("CollisionEnter Ground"), 1);
  EXPECT_EQ(footLog->Count("CollisionEnter Ground"), 1);
  ASSERT_EQ(crateLog->enters.size(), 1u);
  EXPECT_EQ(crateLog->enters[0].otherCollider, box);
  EXPECT_EQ(crateLog->enters[0].otherRigidbody, rb);
  ASSERT_EQ(groundLog->enters.size(), 1u);
  EXPECT_EQ(groundLog->enters[0].collider, box);
  EXPECT_EQ(groundLog->enters[0].gameObject, crate) << "the other's rigidbody object";
  EXPECT_EQ(groundLog->log.front(), "CollisionEnter Foot");
}

// Switches off whatever enters it, from inside the report.
class Swallow : public Component {
 public:
  void OnTriggerEnter2D(Collider2D* other) override { other->Object().SetActive(false); }
};

TEST_F(ReportsTest, HandlerSwitchingTheOtherOffEndsThePairAtOnce) {
  GameObject* zone = Make("Zone", {0, 0});
  Box(zone, {4, 1}, true);
  zone->AddComponent<Swallow>();
  auto* zoneLog = zone->AddComponent<ReportLog>();
  GameObject* ball = Make("Ball", {0, 1});
  Body(ball);
  Circle(ball, 0.25f);
  auto* ballLog = ball->AddComponent<ReportLog>();

  Step(40);
  // The raw log is compared, not the folded one, so a doubled report would show. Enter must
  // precede exit even though Swallow ends the pair while the enter is still being handed out.
  EXPECT_EQ(zoneLog->log, (Strings{"TriggerEnter Ball", "TriggerExit Ball"}));
  EXPECT_TRUE(ballLog->log.empty()) << "switched off before its side was told";
  EXPECT_FALSE(ball->ActiveInHierarchy());
}

}  // namespace
}  // namespace tellomi::test

namespace tellomi::test {
namespace {

class StayCounter : public Component {
 public:
  int stays = 0;
  void OnCollisionStay2D(const Collision2D&) override { ++stays; }
};

// A resting body's stays are passed by for components without the hook, never for one that
// has it: the sleeper's own counter hears every step, and one added to a silent sleeper while
// all sleeps hears from the next step on.
TEST_F(ReportsTest, SleepingPairsStillReachStayHandlers) {
  Ground();
  // The box is 0.5 high, so a centre at 0.26 leaves a drop of 0.01 and it settles quickly. The two
  // boxes stand at -1 and 1, too far apart to touch, so neither disturbs the other's sleep.
  auto restingBox = [this](const std::string& name, float x) {
    GameObject* box = Make(name, {x, 0.26f});
    Body(box);
    Box(box, {0.5f, 0.5f});
    return box;
  };
  GameObject* heard = restingBox("Heard", -1);
  GameObject* silent = restingBox("Silent", 1);
  auto* own = heard->AddComponent<StayCounter>();
  Step(200);
  // Without this check the rest could pass with a body that is still awake.
  ASSERT_FALSE(silent->GetComponent<Rigidbody2D>()->IsAwake());
  const int before = own->stays;
  Step(10);
  EXPECT_EQ(own->stays, before + 10);
  auto* late = silent->AddComponent<StayCounter>();
  Step(10);
  // Ten stays in ten steps means the very first step after adding the component already counts.
  EXPECT_EQ(late->stays, 10);
  EXPECT_EQ(own->stays, before + 20);
}

}  // namespace
}  // namespace tellomi::test
