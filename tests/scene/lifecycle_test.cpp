/*
 * Runs small scenes frame by frame and checks which component hooks fire, in what order and how
 * often. A probe component appends its id and the hook's name to one global log, and the tests
 * compare that log with an exact list. The fixture empties the log before each test, and tests
 * that begin with active objects empty it again after setup, so that only the hooks under study
 * remain. Deferred destruction, search by path and child order are checked on the same kind of
 * scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/scene.h"

namespace tellomi {
namespace {

std::vector<std::string> g_log;

class Probe : public Component {
 public:
  std::string id;
  // Switches another object off in the middle of the update pass; null leaves Update as plain
  // logging.
  GameObject* deactivateOnUpdate = nullptr;
  void Awake() override { g_log.push_back(id + ".Awake"); }
  void OnEnable() override { g_log.push_back(id + ".OnEnable"); }
  void Start() override { g_log.push_back(id + ".Start"); }
  void FixedUpdate() override { g_log.push_back(id + ".FixedUpdate"); }
  void Update() override {
    g_log.push_back(id + ".Update");
    if (deactivateOnUpdate) deactivateOnUpdate->SetActive(false);
  }
  void LateUpdate() override { g_log.push_back(id + ".LateUpdate"); }
  void OnDisable() override { g_log.push_back(id + ".OnDisable"); }
  void OnDestroy() override { g_log.push_back(id + ".OnDestroy"); }
};

// On an active object Awake logs as ".Awake", with the id still empty, so tests that add a probe
// that way clear the log afterwards.
Probe* AddProbe(GameObject* o, std::string id) {
  auto* p = o->AddComponent<Probe>();
  // Awake already ran for an active object; rename afterwards so the log stays readable.
  p->id = std::move(id);
  return p;
}

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  Scene scene;
};

TEST_F(LifecycleTest, HooksRunInOrderOverFrames) {
  // The staging root holds Awake back until the object leaves it, so the id is set in time and the
  // first entry reads "a.Awake".
  GameObject* staged = scene.CreateObject("A", scene.StagingRoot());
  AddProbe(staged, "a");
  EXPECT_TRUE(g_log.empty()) << "nothing runs while staged";
  staged->SetParent(nullptr);
  scene.RunFrame(0.02);
  // Called before the second frame, yet that frame still gives the object a full round of updates;
  // OnDisable and OnDestroy come at the end of the list.
  scene.Destroy(staged);
  EXPECT_FALSE(g_log.empty());
  scene.RunFrame(0.02);
  std::vector<std::string> want = {
      "a.Awake",       "a.OnEnable",   "a.Start",     "a.FixedUpdate", "a.Update",
      "a.LateUpdate",  "a.FixedUpdate", "a.Update",   "a.LateUpdate",  "a.OnDisable",
      "a.OnDestroy"};
  EXPECT_EQ(g_log, want);
}

TEST_F(LifecycleTest, InactiveLoadDefersAwakeUntilFirstActivation) {
  GameObject* o = scene.CreateObject("A", scene.StagingRoot());
  o->SetActive(false);
  AddProbe(o, "a");
  o->SetParent(nullptr);
  EXPECT_TRUE(g_log.empty());
  o->SetActive(true);
  // Awake belongs to the first activation alone: going off and on again adds just OnDisable and
  // OnEnable.
  o->SetActive(false);
  o->SetActive(true);
  std::vector<std::string> want = {"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnEnable"};
  EXPECT_EQ(g_log, want);
}

TEST_F(LifecycleTest, DeactivatingParentDisablesChildrenAndStopsSequences) {
  GameObject* parent = scene.CreateObject("P");
  GameObject* child = scene.CreateObject("C", parent);
  Probe* c = AddProbe(child, "c");
  g_log.clear();
  int steps = 0;
  // The counter is a parameter and not a capture, because captures live in the lambda object while
  // parameters are kept in the coroutine's own frame.
  auto seq = [](int& n) -> Sequence {
    for (;;) {
      ++n;
      co_await NextFrame{};
    }
  };
  c->StartSequence(seq(steps));
  EXPECT_EQ(steps, 1) << "first step runs at once";
  parent->SetActive(false);
  EXPECT_FALSE(child->ActiveInHierarchy());
  EXPECT_TRUE(child->ActiveSelf());
  EXPECT_EQ(g_log, std::vector<std::string>{"c.OnDisable"});
  parent->SetActive(true);
  scene.RunFrame(0.02);
  scene.RunFrame(0.02);
  EXPECT_EQ(steps, 1) << "a stopped sequence does not resume on reactivation";
  EXPECT_FALSE(c->StartSequence(Sequence{})) << "empty sequence";
}

TEST_F(LifecycleTest, DeactivatingDuringUpdateSkipsLaterUpdatesThisFrame) {
  GameObject* a = scene.CreateObject("A");
  GameObject* b = scene.CreateObject("B");
  Probe* pa = AddProbe(a, "a");
  AddProbe(b, "b");
  scene.RunFrame(0.001);  // start both; no fixed step due yet
  g_log.clear();
  pa->deactivateOnUpdate = b;
  // a updates first and switches b off before b's turn, so b gets neither Update nor LateUpdate in
  // this frame.
  scene.RunFrame(0.001);
  std::vector<std::string> want = {"a.Update", "b.OnDisable", "a.LateUpdate"};
  EXPECT_EQ(g_log, want);
}

TEST_F(LifecycleTest, DestroyIsDeferredAndHidesFromSearch) {
  GameObject* a = scene.CreateObject("A");
  GameObject* kid = scene.CreateObject("Kid", a);
  AddProbe(kid, "k");
  g_log.clear();
  // Only A is named, but its child goes with it: Kid drops out of the name search and later gets
  // both closing hooks.
  scene.Destroy(a);
  EXPECT_EQ(scene.FindPath("A"), nullptr);
  EXPECT_EQ(scene.FindActiveByName("Kid"), nullptr);
  EXPECT_TRUE(g_log.empty()) << "hooks wait for the commit";
  scene.Commit();
  EXPECT_EQ(g_log, (std::vector<std::string>{"k.OnDisable", "k.OnDestroy"}));
  EXPECT_TRUE(scene.RootObjects().empty());
}

TEST_F(LifecycleTest, FindByPathAndChildOrder) {
  GameObject* a = scene.CreateObject("A");
  GameObject* b1 = scene.CreateObject("B", a);
  GameObject* b2 = scene.CreateObject("B", a);
  GameObject* c = scene.CreateObject("C", b2);
  EXPECT_EQ(a->Find("B"), b1) << "first match in child order";
  EXPECT_EQ(scene.FindPath("/A/B"), b1);
  // A path step settles on the first child of that name and does not try the next: b1 has no C, so
  // the lookup fails although b2 has one. Moving b2 to index 0 makes the same path succeed.
  EXPECT_EQ(a->Find("B/C"), nullptr);
  b2->SetSiblingIndex(0);
  EXPECT_EQ(a->Find("B/C"), c);
  EXPECT_EQ(c->Path(), "A/B/C");
  b1->SetActive(false);
  b2->SetActive(false);
  EXPECT_EQ(scene.FindActiveByName("C"), nullptr) << "scene search sees active objects only";
  EXPECT_EQ(a->Find("B/C"), c) << "child search sees inactive ones";
}

}  // namespace
}  // namespace tellomi
