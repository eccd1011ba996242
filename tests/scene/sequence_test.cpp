/*
 * Tests coroutine sequences and delayed calls by name, driven by frames of a chosen length. The
 * coroutines write to a log at each stage, so the log shows how far they got after a number of
 * frames. The first stage runs inside StartSequence, and later ones need RunFrame, whose step
 * counts for game waits through the clock's scale and for real waits without it. Deactivating the
 * object ends its sequences but leaves its delayed calls pending.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/scene.h"

namespace tellomi {
namespace {

class Host : public Component {
 public:
  std::vector<std::string> log;
  // A probe asks only whether the method exists, so it must return before the log is touched. The
  // frame number in the entry shows when a real call ran.
  bool Call(std::string_view method, const MessageArg& arg) override {
    if (method != "Ping") return false;
    if (arg.probe) return true;
    log.push_back("Ping@" + std::to_string(GetScene().GetClock().FrameCount()));
    return true;
  }
};

// The coroutine keeps a reference to log, so the vector must outlive it. The real wait begins only
// once the game wait is over, so the two times add up.
Sequence Waits(std::vector<std::string>& log, double game, double real) {
  log.push_back("start");
  co_await WaitSeconds{game};
  log.push_back("game");
  co_await WaitRealSeconds{real};
  log.push_back("real");
}

Sequence Child(std::vector<std::string>& log) {
  log.push_back("child-in");
  co_await NextFrame{};
  log.push_back("child-out");
}

Sequence Parent(std::vector<std::string>& log) {
  // The child's first step runs at once, and the parent goes on in the same frame in which the
  // child ends.
  co_await Child(log);
  log.push_back("parent-after");
}

class SequenceTest : public ::testing::Test {
 protected:
  void SetUp() override { host = scene.CreateObject("H")->AddComponent<Host>(); }
  void Frames(int n, double dt = 0.1) {
    for (int i = 0; i < n; ++i) scene.RunFrame(dt);
  }
  Scene scene;
  Host* host = nullptr;
};

TEST_F(SequenceTest, GameWaitsFreezeAtTimeScaleZeroRealWaitsDoNot) {
  std::vector<std::string> log;
  host->StartSequence(Waits(log, 0.3, 0.3));
  EXPECT_EQ(log, std::vector<std::string>{"start"});
  scene.GetClock().SetTimeScale(0);
  Frames(10);
  EXPECT_EQ(log.size(), 1u) << "game time does not pass at scale 0";
  // Three frames of 0.1 now cover the game wait of 0.3. The real wait starts only there, so the
  // three frames at scale 0 that follow are what completes it.
  scene.GetClock().SetTimeScale(1);
  Frames(3);
  ASSERT_EQ(log.size(), 2u);
  scene.GetClock().SetTimeScale(0);
  Frames(3);
  EXPECT_EQ(log.back(), "real") << "real seconds ignore the scale";
}

TEST_F(SequenceTest, ChildSequencesResumeTheirParent) {
  std::vector<std::string> log;
  host->StartSequence(Parent(log));
  EXPECT_EQ(log, std::vector<std::string>{"child-in"});
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"child-in", "child-out", "parent-after"}));
  EXPECT_EQ(scene.GetScheduler().RunningCount(), 0u);
}

TEST(SequenceStop, CancelsWhatTheSequenceWouldHaveDone) {
  struct Case {
    const char* name;
    void (*stop)(Scene&, Host*, SequenceHandle);
  };
  // Lambdas without captures convert to plain function pointers, so each gets all it needs as
  // arguments.
  const Case cases[] = {
      {"StopSequence", [](Scene&, Host* h, SequenceHandle s) { h->StopSequence(s); }},
      {"StopAllSequences", [](Scene&, Host* h, SequenceHandle) { h->StopAllSequences(); }},
      {"deactivate", [](Scene&, Host* h, SequenceHandle) { h->Object().SetActive(false); }},
      {"destroy", [](Scene& s, Host* h, SequenceHandle) { s.Destroy(&h->Object()); }},
  };
  for (const Case& c : cases) {
    Scene scene;
    Host* h = scene.CreateObject("H")->AddComponent<Host>();
    std::vector<std::string> log;
    SequenceHandle handle = h->StartSequence(Waits(log, 0.2, 0.2));
    ASSERT_TRUE(handle);
    c.stop(scene, h, handle);
    // Ten frames make one second, well past the 0.4 that both waits need together, so a sequence
    // still alive would have logged more.
    for (int i = 0; i < 10; ++i) scene.RunFrame(0.1);
    EXPECT_EQ(log, std::vector<std::string>{"start"}) << c.name;
    EXPECT_EQ(scene.GetScheduler().RunningCount(), 0u) << c.name;
  }
}

TEST_F(SequenceTest, DisablingOneComponentKeepsItsSequences) {
  std::vector<std::string> log;
  host->StartSequence(Waits(log, 0.1, 0.1));
  // Unlike deactivating the object, this leaves it active, and the sequence runs to its end.
  host->SetEnabled(false);
  Frames(3);
  EXPECT_EQ(log.back(), "real");
}

TEST_F(SequenceTest, StartingOnAnInactiveObjectDoesNothing) {
  std::vector<std::string> log;
  host->Object().SetActive(false);
  EXPECT_FALSE(host->StartSequence(Waits(log, 0.1, 0.1)));
  // Not even the part before the first wait has run, or "start" would be here.
  EXPECT_TRUE(log.empty());
}

TEST_F(SequenceTest, SequenceStoppingItselfFinishesCleanly) {
  int after = 0;
  // The stop comes from inside the running coroutine, whose frame must not be destroyed while it
  // is still executing. It may run on to its next wait but is not resumed after it.
  auto self = [](Host* h, int& n) -> Sequence {
    co_await NextFrame{};
    h->StopAllSequences();
    co_await NextFrame{};
    ++n;
  };
  host->StartSequence(self(host, after));
  Frames(4);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(scene.GetScheduler().RunningCount(), 0u);
}

TEST_F(SequenceTest, DelayedCallsByNameRunOnGameTimeUntilCancelled) {
  host->Invoke("Ping", 0.25f);
  host->Invoke("Ping", 0.25f);
  // One cancel removes both pending calls of that name.
  host->CancelInvoke("Ping");
  EXPECT_FALSE(host->IsInvoking("Ping"));
  host->Invoke("Ping", 0.25f);
  host->Object().SetActive(false);  // deactivation does not cancel a delayed call
  host->Object().SetActive(true);
  scene.GetClock().SetTimeScale(0);
  Frames(5);
  EXPECT_TRUE(host->log.empty());
  scene.GetClock().SetTimeScale(1);
  Frames(3);
  ASSERT_EQ(host->log.size(), 1u);
  // Five frames at scale 0 add no game time. The next three bring it to 0.1, 0.2 and 0.3, so the
  // delay of 0.25 is over in the eighth frame.
  EXPECT_EQ(host->log[0], "Ping@8");
  host->InvokeRepeating("Ping", 0.1f, 0.1f);
  Frames(3);
  // The first repeat is due after 0.1 and the others follow every 0.1, so three frames add three
  // entries to the one already there.
  EXPECT_EQ(host->log.size(), 4u);
  scene.Destroy(&host->Object());
  // Destroying the object, unlike deactivating it, ends the repeating call.
  Frames(1);
  EXPECT_FALSE(scene.GetScheduler().IsInvoking(host, "Ping"));
}

TEST_F(SequenceTest, FixedStepsFollowGameTimeWithACap) {
  struct Counter : Component {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
  };
  auto* c = scene.CreateObject("C")->AddComponent<Counter>();
  scene.RunFrame(0.1);
  // Five steps in 0.1 seconds means a fixed step of 0.02.
  EXPECT_EQ(c->fixed, 5);
  scene.GetClock().SetTimeScale(0);
  scene.RunFrame(0.1);
  EXPECT_EQ(c->fixed, 5);
  scene.GetClock().SetTimeScale(1);
  scene.RunFrame(5.0);  // a long stall runs at most a third of a second of steps
  // A third of a second holds 16 whole steps of 0.02 and part of another, which time left over
  // from earlier frames could complete; hence 17.
  EXPECT_LE(c->fixed, 5 + 17);
}

}  // namespace
}  // namespace tellomi
