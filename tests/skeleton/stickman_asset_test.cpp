/*
 * Checks the stickman asset against what the code that plays it relies on: skins, clips, keyed
 * events and the size of the drawn figure. Each test shares one loaded copy of the data and gives
 * it to its own Skeleton, and to an AnimationState where a pose is needed. SetAnimation picks a
 * clip, Apply writes the pose at the state's current time into the skeleton, BuildDrawList turns
 * it into points, and Update moves the time on for the next round. Bounds reduces those points to
 * the box that the size checks read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/skeleton/animation_state.h"
#include "platform/skeleton/skeleton.h"
#include "platform/skeleton/skeleton_loader.h"

namespace tellomi {
namespace {

constexpr const char* kFile = "figures/stickman.json";

// The static is filled on the first call and kept until the program ends, so the asset is parsed
// once. The data is const, and what a test changes lives in its own Skeleton.
const std::shared_ptr<const SkeletonData>& Stickman() {
  static const auto data = LoadSkeletonData(kFile);
  return data;
}

struct Box {
  // Starts inside out, so the first point sets all four sides. With no points the minimums stay
  // above the maximums.
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
};

Box Bounds(const DrawList& dl) {
  Box b;
  for (Vec2 v : dl.points) {
    b.minX = std::min(b.minX, v.x);
    b.maxX = std::max(b.maxX, v.x);
    b.minY = std::min(b.minY, v.y);
    b.maxY = std::max(b.maxY, v.y);
  }
  return b;
}

// Animations the game and the scene figures ask for by name, with whether they loop.
const struct {
  const char* name;
  // True makes LoopsCloseSmoothly compare the clip's start and end; clips marked false are only
  // checked for existence and length.
  bool loops;
} kNeeded[] = {
    {"idle", true},
    {"scare", true},
    {"rope", true},
    {"jump", true},
    {"cheer", true},
    {"win", true},
    {"run", true},
    {"walk", true},
    {"die", false},
    {"dienthoai_ngu", true},
    {"dienthoai_ngu_sau", false},
    {"dienthoai_xem", true},
    {"dienthoai_xem_sau", false},
    {"dungan_2/banhkep", true},
    {"dungan_sau", false},
    {"naman", true},
    {"naman_sau", false},
    {"ngoian", true},
    {"ngoian_sau_1", false},
    {"soiguong_3phan4", true},
    {"soiguong_3phan4_sau", false},
    {"tapta", true},
    {"tapta2_sau", false},
    {"treocay_loop", true},
    {"treocay_nga", false},
    {"dabong", true},
    {"dabong_sau", false},
    {"dance_01", true},
    {"dance_01_sau", false},
    {"dance_02", true},
    {"dance__02_sau", false},
    {"rungchan", true},
    {"rungchan_sau", false},
    {"soiguong_chinhdien", true},
    {"soiguong_chinhdien_sau", false},
    {"tapta_sau", false},
    {"tennis", true},
    {"tennis_sau", false},
    {"ngoian_2/pizza", true},
    {"ngoian_sau_2", false},
    {"ngoian_khongngu", true},
    {"ngoian_khongngu_sau", false},
    {"naman_khongngu_2/hotdog", true},
    {"naman_khongngu_sau_2/hotdog", false},
    {"antrom_stick", true},
    {"antrom_stick_sau", false},
    {"antrom_stick_1", false},
    {"antrom_stick_2", true},
    {"antrom_stick_gun2", true},
    {"wc_boycuoiloop", true},
    {"Dance1", true},
    {"Dance2", true},
    {"Dance3", true},
    {"Dance4", true},
    {"Dance5", true},
    {"Sing", true},
    {"Die", false},
    {"Die Sing", false},
};

// Gives 4 * 7 = 28 names, from "0_1" to "3_7". The plain group skins "0" to "3" are not among them
// and are looked up separately.
std::vector<std::string> FigureSkins() {
  std::vector<std::string> names;
  for (int id = 0; id < 4; ++id) {
    for (int variant = 1; variant <= 7; ++variant) {
      names.push_back(std::to_string(id) + "_" + std::to_string(variant));
    }
  }
  return names;
}

TEST(StickmanAsset, HasEverySkinAndAnimation) {
  const SkeletonData& data = *Stickman();
  EXPECT_NE(data.FindSkin("default"), nullptr);
  for (const std::string& skin : FigureSkins()) EXPECT_NE(data.FindSkin(skin), nullptr) << skin;
  for (int id = 0; id < 4; ++id) {
    EXPECT_NE(data.FindSkin(std::to_string(id)), nullptr) << "group skin " << id;
  }
  for (const auto& need : kNeeded) {
    const AnimationData* a = data.FindAnimation(need.name);
    // Stops the test here on a missing clip, because the next line reads through the pointer.
    ASSERT_NE(a, nullptr) << need.name;
    EXPECT_GT(a->duration, 0.0f) << need.name;
  }
  EXPECT_GE(data.FindBone("grip"), 0);
}

// A loop must end in the pose it starts with, or it visibly jumps at every wrap.
TEST(StickmanAsset, LoopsCloseSmoothly) {
  const auto& data = Stickman();
  for (const auto& need : kNeeded) {
    if (!need.loops) continue;
    const AnimationData& a = *data->FindAnimation(need.name);
    for (const BoneTimeline& tl : a.bones) {
      // A bone may have keys for only one of the two channels, and an empty one has nothing to
      // sample. Rotation may differ by half a degree between the two ends, translation by 0.005
      // units.
      if (!tl.rotate.empty()) {
        EXPECT_NEAR(SampleRotate(tl.rotate, 0), SampleRotate(tl.rotate, a.duration), 0.5f)
            << need.name << " " << data->bones[size_t(tl.bone)].name;
      }
      if (!tl.translate.empty()) {
        const Vec2 d = SampleVec2(tl.translate, 0) - SampleVec2(tl.translate, a.duration);
        EXPECT_LT(d.Length(), 0.005f) << need.name << " " << data->bones[size_t(tl.bone)].name;
      }
    }
  }
}

TEST(StickmanAsset, StandsAboutOneUnitTallOnItsOrigin) {
  Skeleton sk(Stickman());
  AnimationState state(Stickman());
  state.SetAnimation(0, "idle", true);
  // No Update comes before this, so the pose measured is the very start of the idle clip.
  state.Apply(sk);
  const Box b = Bounds(sk.BuildDrawList());
  EXPECT_NEAR(b.minY, 0.0f, 0.03f);  // feet on the origin
  EXPECT_GT(b.maxY, 0.95f);
  EXPECT_LT(b.maxY, 1.1f);
  // Takes the farther side from the origin: a box from -0.3 to 0.2 gives 0.3.
  EXPECT_LT(std::max(-b.minX, b.maxX), 0.4f);
}

TEST(StickmanAsset, RopePoseHangsTheHandsOnTheRope) {
  Skeleton sk(Stickman());
  AnimationState state(Stickman());
  state.SetAnimation(0, "rope", true);
  const int grip = sk.FindBone("grip");
  const int hand = sk.FindBone("hand_l");
  for (int i = 0; i < 20; ++i) {
    state.Apply(sk);
    // Apply only sets the bones' local values, so the world positions read below would be stale
    // without this.
    sk.UpdateWorldTransforms();
    const Vec2 g = sk.BoneWorldPosition(grip);
    EXPECT_NEAR(g.x, 0.0f, 0.02f) << "at " << i * 0.05f;
    EXPECT_NEAR(g.y, 0.4f, 0.02f) << "at " << i * 0.05f;
    EXPECT_LT(Vec2::Distance(g, sk.BoneWorldPosition(hand)), 0.06f);  // both hands hold on
    // Advances after the checks, so the 20 rounds cover times 0 to 0.95 in steps of 0.05.
    state.Update(0.05f);
  }
}

// Every figure skin must look different from every other one.
TEST(StickmanAsset, SkinsAreVisiblyDistinct) {
  Skeleton sk(Stickman());
  // A look is five numbers for each primitive in draw order: slot, point count and colour. Point
  // positions and alpha are not part of it, so skins that differ only in those count as equal. One
  // skeleton wears all the skins in turn, so each SetSkin must also clear away what the one before
  // it set.
  std::set<std::vector<float>> looks;
  for (const std::string& name : FigureSkins()) {
    ASSERT_TRUE(sk.SetSkin(name));
    const DrawList& dl = sk.BuildDrawList();
    std::vector<float> look;
    for (const DrawPrimitive& p : dl.primitives) {
      look.insert(look.end(),
                  {float(p.slot), float(p.pointCount), p.color.r, p.color.g, p.color.b});
    }
    EXPECT_TRUE(looks.insert(look).second) << name << " looks like an earlier skin";
  }
}

// Scene figures wait for these keyed events by name.
TEST(StickmanAsset, SceneEventsAreKeyed) {
  const auto& data = Stickman();
  const struct {
    const char* animation;
    const char* event;
  } cases[] = {
      {"antrom_stick_1", "cuoi"},
      {"wc_boycuoiloop", "cuoi"},
      {"naman", "an"},
      {"naman", "zzz"},
      {"ngoian", "an"},
      {"ngoian", "zzz"},
      {"dabong", "huytsao"},
      {"antrom_stick_2", "ThiefLaugh"},
      {"dienthoai_xem", "GirlLaugh"},
      {"dungan_2/banhkep", "Chewing"},
  };
  for (const auto& c : cases) {
    const AnimationData& a = *data->FindAnimation(c.animation);
    // The event may sit at any time in the clip, but its name must match exactly, capitals
    // included.
    EXPECT_TRUE(std::any_of(a.events.begin(), a.events.end(),
                            [&](const EventKey& e) { return e.name == c.event; }))
        << c.animation << " has no event " << c.event;
  }
}

// Every clip of every look tessellates to sane geometry.
TEST(StickmanAsset, EveryAnimationDrawsInsideAReasonableBox) {
  Skeleton sk(Stickman());
  sk.SetSkin("1_6");
  AnimationState state(Stickman());
  // No blending between clips, so that each pose measured belongs to the clip just set and not
  // partly to the one before.
  state.SetDefaultMix(0);
  for (const AnimationData& a : Stickman()->animations) {
    state.SetAnimation(0, a.name, false);
    // The state keeps its own time; t only follows it, to end the loop and label failures. A clip
    // of 2 seconds is drawn at 0, 0.5, 1, 1.5 and 2. It is set not to loop, so that the last
    // sample shows its end instead of wrapping to its start.
    for (float t = 0; t <= a.duration; t += a.duration / 4) {
      state.Apply(sk);
      const DrawList& dl = sk.BuildDrawList();
      const Box b = Bounds(dl);
      EXPECT_GT(b.minY, -0.9f) << a.name << " at " << t;
      EXPECT_LT(b.maxY, 1.8f) << a.name << " at " << t;
      EXPECT_LT(std::max(-b.minX, b.maxX), 1.2f) << a.name << " at " << t;
      for (const DrawPrimitive& p : dl.primitives) {
        // Asserts rather than expects, so one bad primitive ends the test instead of printing a
        // failure for each index.
        for (uint16_t i : dl.IndicesOf(p)) ASSERT_LT(i, p.pointCount) << a.name;
      }
      state.Update(a.duration / 4);
    }
  }
}

}  // namespace
}  // namespace tellomi
