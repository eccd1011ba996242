/*
 * Steps AnimationState through hand-picked times over the small arm rig and checks both the pose
 * it writes and the events it raises. A listener turns each event into a "clip:event" string in a
 * log, which Count searches. Update moves time and raises events, while Apply writes the pose into
 * the skeleton, so a test updates first and then reads a bone or slot. Expected values follow from
 * the clips being linear: swing turns the arm 90 degrees per second, lift raises the root 1 unit
 * per second.
 */
#include "platform/skeleton/animation_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/skeleton/skeleton.h"

namespace tellomi {
namespace {

class AnimationStateTest : public ::testing::Test {
 protected:
  AnimationStateTest() : data_(testing_skeleton::ArmData()), skeleton_(data_), state_(data_) {
    // Names are copied into owned strings, so the log does not depend on the event once the
    // callback returns.
    state_.SetListener([this](const AnimationEvent& e) {
      log_.push_back(std::string(e.AnimationName()) + ":" + std::string(e.Name()));
    });
  }
  int Count(const std::string& entry) const {
    return int(std::count(log_.begin(), log_.end(), entry));
  }
  // Applies at the current time without advancing it, so it can be called repeatedly between
  // updates. It reads the bone's own rotation in degrees, which needs no world transform update.
  float ArmRotation() {
    state_.Apply(skeleton_);
    return skeleton_.Bone(skeleton_.FindBone("arm")).rotation;
  }
  // Bone 0 is "root", the first bone listed in the rig.
  float RootY() {
    state_.Apply(skeleton_);
    return skeleton_.Bone(0).y;
  }

  // Declaration order matters: the skeleton and the state are both constructed from data_, so it
  // must be initialised before them.
  std::shared_ptr<const SkeletonData> data_;
  Skeleton skeleton_;
  AnimationState state_;
  std::vector<std::string> log_;
};

// A refused request returns null and must leave the track as it was: swing keeps playing and
// nothing is queued behind it. A negative track index is refused the same way as an unknown name.
TEST_F(AnimationStateTest, UnknownAnimationChangesNothing) {
  state_.SetAnimation(0, "swing", true);
  EXPECT_EQ(state_.SetAnimation(0, "fly", true), nullptr);
  EXPECT_EQ(state_.AddAnimation(0, "fly", true), nullptr);
  EXPECT_EQ(state_.SetAnimation(-1, "swing", true), nullptr);
  EXPECT_EQ(state_.CurrentName(0), "swing");
  EXPECT_EQ(state_.Current(0)->Next(), nullptr);
}

TEST_F(AnimationStateTest, EventAtClipEndFiresOnceEvenWhenStepJumpsPastIt) {
  state_.SetAnimation(0, "swing", false);
  state_.Update(0.2f);
  state_.Update(5.0f);  // far beyond the 1 s clip
  // Time spent holding after the end must not raise the same events again.
  state_.Update(5.0f);
  EXPECT_EQ(Count("swing:half"), 1);
  EXPECT_EQ(Count("swing:done"), 1);
  EXPECT_EQ(Count("swing:complete"), 1);
  EXPECT_EQ(Count("swing:end"), 0);  // still applied, holding
  // Keyed events come before the completion they lead up to.
  EXPECT_LT(std::find(log_.begin(), log_.end(), "swing:done"),
            std::find(log_.begin(), log_.end(), "swing:complete"));
  EXPECT_FLOAT_EQ(ArmRotation(), 90.0f);  // a one-shot holds its last frame
}

// The steps 0.5 and 0.25 are exact in binary floating point, so the sums hit the key times without
// rounding. Such a key is the end of one step and the start of the next, and only one of the two
// may fire it.
TEST_F(AnimationStateTest, EventExactlyAtStepBoundaryFiresOnce) {
  state_.SetAnimation(0, "swing", false);
  state_.Update(0.5f);  // lands exactly on "half"
  state_.Update(0.25f);
  state_.Update(0.25f);  // lands exactly on the end
  state_.Update(0.25f);
  EXPECT_EQ(Count("swing:half"), 1);
  EXPECT_EQ(Count("swing:done"), 1);
}

// By 2.6 s the loop has ended at 1 and 2 s, and "half" has passed at 0.5, 1.5 and 2.5 s. The big
// step then adds the ends at 3, 4 and 5 s and the halves at 3.5, 4.5 and 5.5 s, so no loop may be
// skipped.
TEST_F(AnimationStateTest, LoopingCompletesOncePerLoop) {
  state_.SetAnimation(0, "swing", true);
  for (int i = 0; i < 10; ++i) state_.Update(0.26f);  // 2.6 s
  EXPECT_EQ(Count("swing:complete"), 2);
  EXPECT_EQ(Count("swing:done"), 2);
  EXPECT_EQ(Count("swing:half"), 3);
  state_.Update(3.0f);  // one big step over three more loop ends: 5.6 s
  EXPECT_EQ(Count("swing:complete"), 5);
  EXPECT_EQ(Count("swing:half"), 6);
  EXPECT_NEAR(ArmRotation(), 54.0f, 0.01f);  // 0.6 s into the loop
}

TEST_F(AnimationStateTest, PolledQueueWithoutListener) {
  state_.SetListener(nullptr);
  state_.SetAnimation(0, "swing", false);
  state_.Update(2.0f);
  std::vector<AnimationEvent> events;
  state_.TakeEvents(events);
  std::vector<std::string> names;
  for (const AnimationEvent& e : events) names.emplace_back(e.Name());
  EXPECT_EQ(names, (std::vector<std::string>{"start", "half", "done", "complete"}));
  // Entry 1 is "half". Keyed events point at their key data, and the pointer is checked before its
  // time is read.
  ASSERT_NE(events[1].event, nullptr);
  EXPECT_FLOAT_EQ(events[1].event->time, 0.5f);
  // Taking drains the queue and replaces the vector's old contents, so a second call leaves it
  // empty.
  state_.TakeEvents(events);
  EXPECT_TRUE(events.empty());
}

// The delay counts from the end of the clip, not from the call: 1.0 + 0.5 puts the hand-over at
// 1.5 s. Time beyond that is carried into lift, so at 1.6 s it stands at 0.1 s. With a mix of 0,
// swing ends right at the hand-over.
TEST_F(AnimationStateTest, QueuedAfterOneShotStartsAtItsEndPlusDelay) {
  state_.SetDefaultMix(0);
  state_.SetAnimation(0, "swing", false);
  state_.AddAnimation(0, "lift", true, 0.5f);
  state_.Update(1.2f);
  EXPECT_EQ(state_.CurrentName(0), "swing");  // holding its last frame during the delay
  state_.Update(0.4f);                        // 1.6 s: 0.1 s past the hand-over
  EXPECT_EQ(state_.CurrentName(0), "lift");
  EXPECT_NEAR(state_.Current(0)->TrackTime(), 0.1f, 1e-4f);
  EXPECT_NEAR(RootY(), 0.1f, 1e-4f);
  EXPECT_FLOAT_EQ(ArmRotation(), 0.0f);  // lift does not key the arm: back to setup
  EXPECT_EQ(Count("swing:interrupt"), 1);
  EXPECT_EQ(Count("swing:done"), 1);
  EXPECT_EQ(Count("swing:end"), 1);
  EXPECT_EQ(Count("lift:start"), 1);
}

// Queued at 1.3 s, tipswap waits for the end of the running loop at 2.0 s, not for the 1.0 s
// already passed.
TEST_F(AnimationStateTest, QueuedAfterLoopWaitsForTheLoopEnd) {
  state_.SetDefaultMix(0);
  state_.SetAnimation(0, "swing", true);
  state_.Update(1.3f);  // into the second loop
  state_.AddAnimation(0, "tipswap", false);
  state_.Update(0.6f);  // 1.9 s
  EXPECT_EQ(state_.CurrentName(0), "swing");
  state_.Update(0.2f);  // 2.1 s
  EXPECT_EQ(state_.CurrentName(0), "tipswap");
  EXPECT_EQ(Count("swing:complete"), 2);
}

// With nothing to wait for, the delay runs from the moment of adding. Lift starts at 1.0 s, so
// after 1.5 s it has played 0.5 s and raised the root by 0.5.
TEST_F(AnimationStateTest, AddOnEmptyTrackWaitsForDelay) {
  state_.AddAnimation(0, "lift", false, 1.0f);
  state_.Update(0.5f);
  EXPECT_EQ(Count("lift:start"), 0);
  EXPECT_FLOAT_EQ(RootY(), 0.0f);
  state_.Update(1.0f);
  EXPECT_EQ(Count("lift:start"), 1);
  EXPECT_NEAR(RootY(), 0.5f, 1e-4f);
}

TEST_F(AnimationStateTest, CrossfadeWeightsAndRelease) {
  state_.SetAnimation(0, "swing", false);
  state_.Update(1.0f);  // arm at 90
  TrackEntry* lift = state_.SetAnimation(0, "lift", false);
  ASSERT_NE(lift, nullptr);
  EXPECT_FLOAT_EQ(lift->mixDuration, 0.1f);  // the default
  // A new entry begins with no weight, so the pose does not change at the moment of the switch.
  EXPECT_FLOAT_EQ(lift->MixWeight(), 0.0f);
  EXPECT_FLOAT_EQ(ArmRotation(), 90.0f);
  state_.Update(0.05f);
  EXPECT_NEAR(lift->MixWeight(), 0.5f, 1e-4f);
  // Swing is still whole underneath; lift (which leaves the arm alone) pulls it half way home.
  EXPECT_NEAR(ArmRotation(), 45.0f, 1e-3f);
  // Lift alone would have the root at 0.05 after 0.05 s; at half weight over the setup height of 0
  // that gives 0.025.
  EXPECT_NEAR(RootY(), 0.5f * 0.05f, 1e-4f);
  EXPECT_EQ(Count("swing:end"), 0);  // still fading out
  // 0.11 s in total passes the 0.1 s mix, which is when the faded-out entry is released and its
  // "end" raised.
  state_.Update(0.06f);
  EXPECT_FALSE(lift->IsMixing());
  EXPECT_EQ(Count("swing:end"), 1);
  EXPECT_FLOAT_EQ(ArmRotation(), 0.0f);
}

// A mix time belongs to one direction: swing to lift takes the 0.4 s set here, while lift to swing
// still uses the default.
TEST_F(AnimationStateTest, MixTablePerPair) {
  state_.SetMix("swing", "lift", 0.4f);
  state_.SetAnimation(0, "swing", true);
  EXPECT_FLOAT_EQ(state_.SetAnimation(0, "lift", true)->mixDuration, 0.4f);
  EXPECT_FLOAT_EQ(state_.SetAnimation(0, "swing", true)->mixDuration, 0.1f);
}

TEST_F(AnimationStateTest, ReplacingMidMixKeepsTheOldPoseFading) {
  state_.SetAnimation(0, "swing", false);
  state_.Update(1.0f);
  state_.SetAnimation(0, "lift", false);
  state_.Update(0.05f);
  TrackEntry* swap = state_.SetAnimation(0, "tipswap", false);
  // The chain swing -> lift -> tipswap is applied in order, so nothing jumps.
  EXPECT_NEAR(ArmRotation(), 45.0f, 1e-3f);
  state_.Update(0.2f);
  EXPECT_FALSE(swap->IsMixing());
  EXPECT_FLOAT_EQ(ArmRotation(), 0.0f);
  EXPECT_EQ(Count("lift:end"), 1);
}

TEST_F(AnimationStateTest, HigherTrackLayersOnlyWhatItKeys) {
  state_.SetAnimation(0, "swing", false);
  state_.SetAnimation(1, "lift", false);
  state_.Update(0.5f);
  EXPECT_NEAR(ArmRotation(), 45.0f, 1e-3f);
  EXPECT_NEAR(RootY(), 0.5f, 1e-4f);
  // The empty animation fades only what its own track contributed. The arm keeps following swing
  // on track 0, reaching 0.6 * 90 = 54 degrees.
  state_.SetEmptyAnimation(1, 0.2f);
  state_.Update(0.1f);
  EXPECT_NEAR(RootY(), 0.5f * 0.6f, 1e-3f);  // fading out: half the lift at 0.6 s
  EXPECT_NEAR(ArmRotation(), 54.0f, 1e-3f);
  state_.Update(0.2f);
  EXPECT_FLOAT_EQ(RootY(), 0.0f);
}

// The state's scale and the entry's scale give 2 * 0.5 = 1, so a 0.3 s step plays 0.3 s. A state
// scale of 0 then freezes the arm at 0.3 * 90 = 27 degrees.
TEST_F(AnimationStateTest, TimeScalesMultiply) {
  state_.SetTimeScale(2.0f);
  TrackEntry* e = state_.SetAnimation(0, "swing", false);
  e->timeScale = 0.5f;
  state_.Update(0.3f);
  EXPECT_NEAR(e->TrackTime(), 0.3f, 1e-5f);
  state_.SetTimeScale(0.0f);  // paused
  state_.Update(1.0f);
  EXPECT_NEAR(ArmRotation(), 27.0f, 1e-3f);
}

TEST_F(AnimationStateTest, ListenerMayStartTheNextAnimation) {
  // A caller waiting for a named event reacts inside the callback.
  state_.SetDefaultMix(0);
  // This replaces the fixture's listener, so it has to do the logging itself for Count to work.
  state_.SetListener([this](const AnimationEvent& e) {
    log_.push_back(std::string(e.AnimationName()) + ":" + std::string(e.Name()));
    // Start, end and similar events arrive through this same callback, including those caused by
    // the SetAnimation below, so the test for a keyed event named "half" keeps it from reacting to
    // them.
    if (e.type == AnimationEventType::Event && e.Name() == "half") {
      state_.SetAnimation(0, "lift", true);
    }
  });
  state_.SetAnimation(0, "swing", false);
  state_.Update(0.6f);
  EXPECT_EQ(state_.CurrentName(0), "lift");
  EXPECT_EQ(Count("lift:start"), 1);
  state_.Update(0.6f);
  EXPECT_EQ(Count("swing:end"), 1);
  EXPECT_EQ(Count("swing:done"), 0);  // replaced before its last key
  // Lift was started inside the first update and gets none of that step's remaining 0.1 s; only
  // the second update's 0.6 s counts.
  EXPECT_NEAR(RootY(), 0.6f, 1e-4f);
}

// Lift is still mixing over swing when the track is cleared, so both the current entry and the one
// fading beneath it must end. The next Apply then finds the arm back in its setup pose.
TEST_F(AnimationStateTest, ClearTrackEndsEverything) {
  state_.SetAnimation(0, "swing", false);
  state_.Update(0.1f);
  state_.SetAnimation(0, "lift", false);
  state_.ClearTrack(0);
  EXPECT_EQ(state_.Current(0), nullptr);
  EXPECT_EQ(Count("swing:end"), 1);
  EXPECT_EQ(Count("lift:end"), 1);
  EXPECT_FLOAT_EQ(ArmRotation(), 0.0f);
}

TEST_F(AnimationStateTest, SlotTimelinesApplyAndFallBackToSkin) {
  const int tip = skeleton_.FindSlot("tip");
  state_.SetAnimation(0, "lift", false);
  state_.Apply(skeleton_);
  EXPECT_EQ(skeleton_.Slot(tip).color, Color(1, 0, 0, 1));
  state_.SetDefaultMix(0);
  // Tipswap keys only the attachment, so the red left by lift must not linger. At 0.6 s it is past
  // the 0.5 s key that shows "big".
  state_.SetAnimation(0, "tipswap", false);
  state_.Update(0.6f);
  state_.Apply(skeleton_);
  EXPECT_EQ(skeleton_.Slot(tip).color, Color(0, 1, 0, 1));  // "default" skin colour
  EXPECT_EQ(skeleton_.Slot(tip).attachment, data_->slots[size_t(tip)].FindAttachment("big"));
}

// Halfway through the default 0.1 s mix, red (1, 0, 0) and green (0, 1, 0) blend to (0.5, 0.5, 0).
TEST_F(AnimationStateTest, CrossfadeReturnsUnkeyedSlotsToTheSkin) {
  const int tip = skeleton_.FindSlot("tip");
  state_.SetAnimation(0, "lift", true);  // keys the tip red
  state_.Update(0.5f);
  state_.SetAnimation(0, "swing", true);  // leaves the tip alone
  state_.Update(0.05f);
  state_.Apply(skeleton_);
  const Color c = skeleton_.Slot(tip).color;  // half way from red back to the skin's green
  EXPECT_NEAR(c.r, 0.5f, 1e-3f);
  EXPECT_NEAR(c.g, 0.5f, 1e-3f);
}

}  // namespace
}  // namespace tellomi
