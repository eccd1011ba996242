/*
 * Drives an animator inside a real scene and checks which state it is in, what its clips write and
 * which events reach the components on its object. Most tests share one fixture: they set
 * parameters, run frames of a fixed length and read back the state name, normalized time or probe
 * fields. The frame count decides the outcome, because transitions depend on the exact time
 * reached. The later tests cover controller parsing, its error messages, and loading a controller
 * and clip from files through a scene.
 */
#include "platform/animation/animator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "anim_probe.h"
#include "platform/content/content_error.h"
#include "platform/content/scene_io.h"
#include "platform/scene/scene.h"

namespace tellomi {
namespace {

using test::AnimProbe;
using test::ControllerFrom;

// Idle loops a ramp of `value`; the Close trigger (while Open is false) plays Shut, which calls
// Shut at its end and then leaves for the empty Gone state by exit time. Open plays Opened
// from Idle at half-way through a lap.
const char* kPanel = R"({
  "format": "tellomi-controller", "version": 1,
  "parameters": [
    {"name": "Active", "type": "bool", "default": true},
    {"name": "Open", "type": "bool"},
    {"name": "Close", "type": "trigger"}
  ],
  "clips": [
    {"name": "Ramp", "length": 1, "loop": true,
     "curves": [{"property": "AnimProbe.value",
                 "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}]},
    {"name": "Shut", "length": 0.5,
     "curves": [{"property": "scale.x",
                 "keys": [{"time": 0, "value": 1}, {"time": 0.5, "value": 0}]}],
     "events": [{"time": 0.5, "method": "Shut", "string": "end"}]}
  ],
  "states": [
    {"name": "Idle", "clip": "Ramp"},
    {"name": "Shut", "clip": "Shut"},
    {"name": "Opened", "clip": "Ramp", "speed": 2},
    {"name": "Gone"}
  ],
  "defaultState": "Idle",
  "transitions": [
    {"from": "Idle", "to": "Shut",
     "conditions": [{"trigger": "Close"}, {"param": "Open", "equals": false}]},
    {"from": "Shut", "to": "Gone", "hasExitTime": true, "exitTime": 1},
    {"from": "Idle", "to": "Opened", "hasExitTime": true, "exitTime": 0.5,
     "conditions": [{"param": "Open", "equals": true}]}
  ]
})";

// Each test gets a fresh scene with one object carrying both the probe and the animator, so curves
// and events without a path find the probe on the animator's own object.
class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel = scene.CreateObject("Panel");
    probe = panel->AddComponent<AnimProbe>();
    animator = panel->AddComponent<Animator>();
    animator->SetController(ControllerFrom(kPanel));
    // Raises the limit on one frame's step so that the frames of 1, 2 and 3 seconds used below
    // arrive whole; a lower limit would shorten them and the end of the clip might not be passed.
    scene.GetClock().SetMaxDeltaTime(10);
  }
  // The default step of an eighth of a second is exact in binary, so sums such as 3 * 0.125 =
  // 0.375 carry no rounding error and land exactly on exit times and clip ends. Eight frames make
  // one lap of Ramp.
  void Frames(int n, double dt = 0.125) {
    for (int i = 0; i < n; ++i) scene.RunFrame(dt);
  }
  Scene scene;
  // These pointers are borrowed from the scene; the fixture never deletes them.
  GameObject* panel = nullptr;
  AnimProbe* probe = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ShowingResetsToDefaultStateAndParameters) {
  animator->SetBool("Active", false);
  animator->SetBool("Open", true);
  // Gone has no outgoing transition, so the two frames that follow cannot move the animator on
  // before it is hidden.
  animator->Play("Gone");
  Frames(2);
  ASSERT_EQ(animator->CurrentStateName(), "Gone");
  panel->SetActive(false);
  animator->SetTrigger("Close");  // set while hidden: showing clears it too
  panel->SetActive(true);
  // Checked before another frame runs, so the reset has to come from showing the object and not
  // from the next update.
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  EXPECT_FLOAT_EQ(animator->NormalizedTime(), 0);
  EXPECT_TRUE(animator->GetBool("Active")) << "back to its default of true";
  EXPECT_FALSE(animator->GetBool("Open"));
  EXPECT_FALSE(animator->GetBool("Close"));
  // A Close trigger that survived the reset would send Idle to Shut in this frame, since Open is
  // false again.
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, TriggerStaysSetUntilATransitionConsumesIt) {
  animator->SetBool("Open", true);  // blocks Idle -> Shut
  animator->SetTrigger("Close");
  Frames(3);  // stays below the 0.5 exit time of Idle -> Opened
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  EXPECT_TRUE(animator->GetBool("Close")) << "unconsumed trigger persists";
  animator->SetBool("Open", false);
  // This fourth frame brings Idle to exactly 0.5, the exit time towards Opened, but that
  // transition needs Open to be true. With Open now false, the waiting trigger leads to Shut
  // instead.
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Shut");
  EXPECT_FALSE(animator->GetBool("Close")) << "taking the transition consumed it";
  animator->SetTrigger("Close");
  // No frame runs between setting and resetting, so the trigger can only have been cleared by the
  // reset and not by a transition.
  animator->ResetTrigger("Close");
  EXPECT_FALSE(animator->GetBool("Close"));
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheEndOfAClipThatHolds) {
  animator->SetTrigger("Close");
  // The transition is taken within this frame and Shut starts at time 0, so the whole 0.5 seconds
  // of the clip are still ahead.
  Frames(1);
  ASSERT_EQ(animator->CurrentStateName(), "Shut");
  EXPECT_FLOAT_EQ(panel->GetTransform().LocalScale().x, 1) << "the new state's pose shows at once";
  Frames(3);  // 0.375 of 0.5 s
  EXPECT_EQ(animator->CurrentStateName(), "Shut");
  EXPECT_FLOAT_EQ(animator->NormalizedTime(), 0.75f);
  // The fourth frame in Shut reaches 0.5 s, normalized time 1. Three things must happen in it,
  // with the transition last: the final pose is written, the end event fires, and the exit-time
  // transition leads to Gone. Gone has no clip, so nothing overwrites the scale of 0.
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Gone");
  EXPECT_FLOAT_EQ(panel->GetTransform().LocalScale().x, 0) << "last pose written before leaving";
  EXPECT_EQ(probe->heard, std::vector<std::string>{"Shut:end"});
}

// An exit time counts only in the frame that crosses it. Open becomes true at 0.75, after 0.5 was
// crossed, so Idle must carry on until 1.5, the same point in the second lap.
TEST_F(AnimatorTest, LoopingExitTimeIsOfferedOncePerLap) {
  Frames(6);  // 0.75 into the first lap: its 0.5 has passed
  animator->SetBool("Open", true);
  Frames(5);  // up to 1.375
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  Frames(1);  // passes 1.5
  EXPECT_EQ(animator->CurrentStateName(), "Opened");
  // One frame of 0.125 s at speed 2 advances the one-second clip by 0.25.
  Frames(1);
  EXPECT_FLOAT_EQ(animator->NormalizedTime(), 0.25f) << "state speed 2";
}

TEST_F(AnimatorTest, EndEventFiresOnceWhenOneLongFrameJumpsPastIt) {
  auto ctl = ControllerFrom(R"({"format": "tellomi-controller", "version": 1,
    "clips": [{"name": "Pop", "length": 0.5,
               "events": [{"time": 0.5, "method": "Ping", "string": "pop"}]}],
    "states": [{"name": "Pop", "clip": "Pop"}]})");
  // Replaces the fixture's controller before any frame has run, so the probe has heard nothing
  // yet. The new one names no default state and is expected to start in Pop, its only state.
  animator->SetController(ctl);
  // One step of 2 s covers the 0.5 s clip four times over. As the clip does not loop, the event is
  // due once, and the later frames must add nothing.
  scene.RunFrame(2.0);
  scene.RunFrame(2.0);
  Frames(4);
  EXPECT_EQ(probe->heard, std::vector<std::string>{"Ping:pop"});
  // Playing the state that is already current restarts it, which makes its end event due again.
  animator->Play("Pop");
  scene.RunFrame(3.0);
  EXPECT_EQ(probe->heard.size(), 2u) << "once per play";
}

TEST_F(AnimatorTest, UnscaledModeAnimatesAtTimeScaleZero) {
  scene.GetClock().SetTimeScale(0);
  Frames(2);
  EXPECT_FLOAT_EQ(probe->value, 0) << "scaled time stands still";
  // Time spent in scaled mode is not caught up after the switch: only the next two frames count, 2
  // * 0.125 = 0.25. Ramp is linear from 0 to 1 over one second, so the probe's value equals the
  // normalized time.
  animator->updateMode = AnimatorUpdateMode::Unscaled;
  Frames(2);
  EXPECT_FLOAT_EQ(probe->value, 0.25f);
  EXPECT_FLOAT_EQ(animator->NormalizedTime(), 0.25f);
}

TEST_F(AnimatorTest, EventThatHidesTheObjectStopsTheFrame) {
  // Hides its own object when the end event of Shut arrives. A probing call only asks whether the
  // method exists, so it must answer true without hiding anything.
  struct Hider : Component {
    bool Call(std::string_view method, const MessageArg& arg) override {
      if (method != "Shut") return false;
      if (arg.probe) return true;
      Object().SetActive(false);
      return true;
    }
  };
  panel->AddComponent<Hider>();
  animator->SetTrigger("Close");
  Frames(1);
  // One second passes the end of the 0.5 s clip, so the event and the exit to Gone fall due in the
  // same frame. The event comes first and hides the object, which must cancel the transition.
  scene.RunFrame(1.0);
  EXPECT_FALSE(panel->ActiveSelf());
  EXPECT_EQ(animator->CurrentStateName(), "Shut") << "no transition after the object hid";
  // Hiding left the state at Shut; it is showing the object again that returns it to Idle.
  panel->SetActive(true);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

TEST(AnimatorController, ErrorsNameFileAndField) {
  struct Case {
    const char* body;
    const char* expected;
  };
  // Each body is completed with a valid header, so the fault in the body is the one reported. The
  // expected text is the whole message: file name, path to the field with list indexes, then the
  // reason.
  const Case cases[] = {
      {R"("states": [])", "ctl.json: states: expected a list of states"},
      {R"("states": [{"name": "A"}], "defaultState": "B")", "ctl.json: defaultState: no state 'B'"},
      {R"("states": [{"name": "A"}, {"name": "A"}])", "ctl.json: states[1].name: 'A' twice"},
      {R"("states": [{"name": "A", "clip": "missing/clip.json"}])",
       "ctl.json: states[0].clip: missing/clip.json: cannot open file"},
      {R"("states": [{"name": "A"}],
          "transitions": [{"from": "A", "to": "B", "hasExitTime": true}])",
       "ctl.json: transitions[0].to: no state 'B'"},
      {R"("states": [{"name": "A"}], "transitions": [{"from": "any", "to": "A"}])",
       "ctl.json: transitions[0]: a transition needs conditions or an exit time"},
      {R"("states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A",
          "conditions": [{"param": "Nope"}]}])",
       "ctl.json: transitions[0].conditions[0].param: no parameter 'Nope'"},
      {R"("parameters": [{"name": "B"}], "states": [{"name": "A"}],
          "transitions": [{"from": "A", "to": "A", "conditions": [{"trigger": "B"}]}])",
       "ctl.json: transitions[0].conditions[0].trigger: 'B' is not a trigger"},
      {R"("parameters": [{"name": "B", "type": "float"}], "states": [{"name": "A"}])",
       "ctl.json: parameters[0].type: must be \"bool\" or \"trigger\""},
      {R"("states": [{"name": "A", "speed": -1}])",
       "ctl.json: states[0].speed: must not be negative"},
  };
  for (const Case& c : cases) {
    std::string doc =
        std::string(R"({"format": "tellomi-controller", "version": 1, )") + c.body + "}";
    try {
      ControllerFrom(doc);
      ADD_FAILURE() << "no error for " << c.body;
    } catch (const ContentError& e) {
      // Compares without aborting, so one wrong message does not keep the remaining cases from
      // running.
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  }
}

TEST(AnimatorController, AnyTransitionsComeFirstAndSkipTheirOwnTarget) {
  auto ctl = ControllerFrom(R"({"format": "tellomi-controller", "version": 1,
    "parameters": [{"name": "Hit", "type": "bool", "default": true}],
    "states": [{"name": "A"}, {"name": "B"}, {"name": "Hurt"}],
    "transitions": [
      {"from": "A", "to": "B", "hasExitTime": true, "exitTime": 0},
      {"from": "any", "to": "Hurt", "conditions": [{"param": "Hit"}]}]})");
  // The transition from "any" is listed second in the text but must be stored first. The exit from
  // A to B has exit time 0 and would compete at once, so the order decides that Hurt wins.
  EXPECT_EQ(ctl->transitions[0].to, ctl->FindState("Hurt"));
  Scene scene;
  auto* a = scene.CreateObject("O")->AddComponent<Animator>();
  a->SetController(ctl);
  a->Evaluate(0.1f);
  EXPECT_EQ(a->CurrentStateName(), "Hurt");
  // Hit is a bool and stays true, so the condition towards Hurt still holds here; a trigger would
  // have been consumed by the first transition.
  a->Evaluate(0.1f);
  a->Evaluate(0.1f);
  EXPECT_EQ(a->CurrentStateName(), "Hurt") << "does not restart itself every frame";
}

// Controllers and clips from files under a folder of their own, referenced from a scene.
TEST(AnimatorFiles, SceneLoadsControllerWithClipFromAListFile) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running side by side out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("tellomi-anim-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream is a temporary that closes at the end of the statement, so the file is fully
  // written before the scene load reads it.
  std::ofstream(dir / "ui.json") << R"({"format": "tellomi-animations", "version": 1, "clips": [
    {"name": "Fade", "length": 1,
     "curves": [{"property": "AnimProbe.tint.a",
                 "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}]}]})";
  std::ofstream(dir / "panel.json") << R"({"format": "tellomi-controller", "version": 1,
             "states": [{"name": "In", "clip": ")" +
                                           (dir / "ui.json").string() + R"(#Fade"}]})";
  Scene scene;
  // With scaled time stopped, the fade can advance only if the update mode was read from the
  // scene: 2 * 0.25 s gives an alpha of 0.5.
  scene.GetClock().SetTimeScale(0);
  std::istringstream in(R"({"format": "tellomi-scene", "version": 1, "objects": [
    {"name": "Panel", "components": [
      {"type": "AnimProbe"},
      {"type": "Animator", "controller": ")" +
                        (dir / "panel.json").string() + R"(", "updateMode": "unscaled"}]}]})");
  auto tops = LoadSceneFromStream(scene, in, "scene.json");
  auto* anim = tops.at(0)->GetComponent<Animator>();
  ASSERT_NE(anim->Controller(), nullptr);
  EXPECT_EQ(anim->updateMode, AnimatorUpdateMode::Unscaled);
  scene.RunFrame(0.25);
  scene.RunFrame(0.25);
  EXPECT_FLOAT_EQ(tops[0]->GetComponent<AnimProbe>()->tint.a, 0.5f);
  // Clears the animation cache before the files behind it are deleted, so that later tests do not
  // meet entries from this folder.
  ClearAnimationCache();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tellomi
