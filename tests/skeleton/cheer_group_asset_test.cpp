#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/graphics/skeleton_animation.h"
#include "platform/skeleton/animation_state.h"
#include "platform/skeleton/skeleton.h"
#include "platform/skeleton/skeleton_loader.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_pass.h"
#include "screens/screens_fixture.h"

namespace tellomi {
namespace {

constexpr const char* kGroupFile = "figures/cheer_group.json";
constexpr const char* kClips[] = {"cheer", "win", "idle"};
constexpr const char* kSkins[] = {"0", "1", "2", "3"};
// Back to front, as the group draws them.
constexpr const char* kBackFigures[] = {"l_", "r_"};
constexpr const char* kFrontFigure = "m_";
constexpr const char* kFigures[] = {"l_", "r_", "m_"};

const std::shared_ptr<const SkeletonData>& Stickman() {
  static const auto data = LoadSkeletonData("figures/stickman.json");
  return data;
}

const std::shared_ptr<const SkeletonData>& Group() {
  static const auto data = LoadSkeletonData(kGroupFile);
  return data;
}

std::string Partner(const std::string& name) {
  const auto n = name.size();
  if (n > 2 && name.compare(n - 2, 2, "_l") == 0) return name.substr(0, n - 2) + "_r";
  if (n > 2 && name.compare(n - 2, 2, "_r") == 0) return name.substr(0, n - 2) + "_l";
  return name;
}

std::string AttachmentName(const Skeleton& sk, int slot, const SlotPose& pose) {
  if (pose.attachment < 0) return "";
  return sk.Data().slots[size_t(slot)].attachments[size_t(pose.attachment)].name;
}

TEST(CheerGroupAsset, LoadsWithTheSkinsAndClipsOfThreeFigures) {
  const SkeletonData& group = *Group();
  const SkeletonData& stick = *Stickman();
  EXPECT_EQ(group.bones.size(), 1 + 3 * stick.bones.size());
  EXPECT_EQ(group.slots.size(), 3 * stick.slots.size());
  EXPECT_NE(group.FindSkin("default"), nullptr);
  for (const char* skin : kSkins) EXPECT_NE(group.FindSkin(skin), nullptr) << skin;
  for (const char* clip : kClips) {
    const AnimationData* a = group.FindAnimation(clip);
    ASSERT_NE(a, nullptr) << clip;
    // Same loop length as the stickman's, so the game's timings of the clip still hold.
    EXPECT_FLOAT_EQ(a->duration, stick.FindAnimation(clip)->duration) << clip;
  }

  // The middle figure stands in front of both others and is drawn bigger.
  int lastBack = -1, firstFront = int(group.drawOrder.size());
  for (size_t i = 0; i < group.drawOrder.size(); ++i) {
    const std::string& name = group.slots[size_t(group.drawOrder[i])].name;
    if (name.starts_with(kFrontFigure))
      firstFront = std::min(firstFront, int(i));
    else
      lastBack = int(i);
  }
  EXPECT_LT(lastBack, firstFront);
  Skeleton sk(Group());
  const float front = sk.BoneWorld(sk.FindBone("m_root")).Determinant();
  for (const char* back : kBackFigures) {
    EXPECT_GT(front, sk.BoneWorld(sk.FindBone(std::string(back) + "root")).Determinant()) << back;
  }
}

// Each of the group's skins must dress every figure exactly as the stickman's skin of the same
// name dresses the one figure, and must visibly change them.
TEST(CheerGroupAsset, SkinDressesAllThreeFiguresLikeTheStickman) {
  for (const char* skin : kSkins) {
    Skeleton stick(Stickman());
    Skeleton group(Group());
    const Color setupTorso = group.Slot(group.FindSlot("m_torso")).color;
    ASSERT_TRUE(stick.SetSkin(skin));
    ASSERT_TRUE(group.SetSkin(skin));
    for (const char* fig : kFigures) {
      for (size_t s = 0; s < Stickman()->slots.size(); ++s) {
        const std::string& name = Stickman()->slots[s].name;
        const int g = group.FindSlot(fig + name);
        ASSERT_GE(g, 0) << fig << name;
        EXPECT_EQ(group.Slot(g).color, stick.Slot(int(s)).color) << skin << " " << fig << name;
        EXPECT_EQ(AttachmentName(group, g, group.Slot(g)),
                  AttachmentName(stick, int(s), stick.Slot(int(s))))
            << skin << " " << fig << name;
      }
      EXPECT_NE(group.Slot(group.FindSlot(std::string(fig) + "torso")).color, setupTorso)
          << skin << " " << fig;
    }
  }
}

// Poses sampled over one loop: per sample, both ends of every limb (the bones with a length), in
// the figure's own space (for the group: relative to the figure's root bone). Bones without a
// length only carry props, which a mirror image does not swap over.
using Pose = std::vector<Vec2>;

constexpr int kSamples = 240;

Vec2 Unapply(const Affine2& m, Vec2 p) {
  const float det = m.Determinant();
  const Vec2 q{p.x - m.tx, p.y - m.ty};
  return {(m.d * q.x - m.c * q.y) / det, (-m.b * q.x + m.a * q.y) / det};
}

// Bone order of the stickman; for the group the figure's copies of those bones.
std::vector<Pose> SamplePoses(const std::shared_ptr<const SkeletonData>& data, const char* clip,
                              const std::string& figure, bool mirrored,
                              std::vector<std::vector<std::string>>* slotNames) {
  Skeleton sk(data);
  AnimationState state(data);
  state.SetAnimation(0, clip, true);
  const float step = data->FindAnimation(clip)->duration / kSamples;
  const int root = figure.empty() ? -1 : sk.FindBone(figure + "root");
  std::vector<Pose> poses;
  // Half steps keep the samples off the key times, where a stepped key may fall either way.
  state.Update(step / 2);
  for (int k = 0; k < kSamples; ++k) {
    state.Apply(sk);
    sk.UpdateWorldTransforms();
    Pose pose;
    for (const BoneData& b : Stickman()->bones) {
      if (b.length <= 0) continue;
      const int i = sk.FindBone(figure + (mirrored ? Partner(b.name) : b.name));
      const Affine2& m = sk.BoneWorld(i);
      for (Vec2 local : {Vec2{0, 0}, Vec2{b.length, 0}}) {
        Vec2 p = m.Apply(local);
        if (root >= 0) p = Unapply(sk.BoneWorld(root), p);
        if (mirrored) p.x = -p.x;
        pose.push_back(p);
      }
    }
    if (slotNames) {
      std::vector<std::string> names;
      for (const SlotData& s : Stickman()->slots) {
        const int i = sk.FindSlot(figure + (mirrored ? Partner(s.name) : s.name));
        names.push_back(AttachmentName(sk, i, sk.Slot(i)));
      }
      slotNames->push_back(std::move(names));
    }
    poses.push_back(std::move(pose));
    state.Update(step);
  }
  return poses;
}

// How far along the loop (in samples) the figure is ahead of the stickman: the shift that fits
// best, or -1 when even that one leaves the figure off the stickman's poses.
int FindShift(const std::vector<Pose>& figure, const std::vector<Pose>& stick) {
  // Well under what one sample of the slowest clip moves a hand.
  constexpr float kTolerance = 1e-4f;
  int best = -1;
  float bestError = kTolerance;
  for (int shift = 0; shift < kSamples; ++shift) {
    float error = 0;
    for (int k = 0; k < kSamples && error < bestError; ++k) {
      const Pose& a = figure[size_t(k)];
      const Pose& b = stick[size_t((k + shift) % kSamples)];
      for (size_t p = 0; p < a.size(); ++p) error = std::max(error, Vec2::Distance(a[p], b[p]));
    }
    if (error < bestError) {
      best = shift;
      bestError = error;
    }
  }
  return best;
}

// Every figure plays the stickman's own clip all through the loop, shifted in time or mirrored,
// so the wrap stays seamless; the side figures are out of step with the middle one.
TEST(CheerGroupAsset, EachFigurePlaysTheStickmanClipOutOfStep) {
  for (const char* clip : kClips) {
    std::vector<std::vector<std::string>> stickSlots;
    const auto stick = SamplePoses(Stickman(), clip, "", false, &stickSlots);
    struct Match {
      int shift = -1;
      bool mirrored = false;
    };
    std::array<Match, 3> found;
    for (size_t f = 0; f < 3; ++f) {
      for (bool mirrored : {false, true}) {
        std::vector<std::vector<std::string>> slots;
        const auto poses = SamplePoses(Group(), clip, kFigures[f], mirrored, &slots);
        const int shift = FindShift(poses, stick);
        if (shift < 0) continue;
        found[f] = {shift, mirrored};
        for (int k = 0; k < kSamples; ++k) {
          ASSERT_EQ(slots[size_t(k)], stickSlots[size_t((k + shift) % kSamples)])
              << clip << " " << kFigures[f] << " sample " << k;
        }
        break;
      }
      EXPECT_GE(found[f].shift, 0) << clip << ": " << kFigures[f] << " is no stickman pose";
    }
    const Match& middle = found[2];
    for (size_t f = 0; f < 2; ++f) {
      EXPECT_FALSE(found[f].shift == middle.shift && found[f].mirrored == middle.mirrored)
          << clip << ": " << kFigures[f] << " moves in step with the middle figure";
    }
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The rig is generated: a stickman change without running the tool leaves the group behind.
TEST(CheerGroupAsset, GeneratedFileMatchesTheTool) {
  if (std::system("python3 -c pass > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string out =
      ::testing::TempDir() + "cheer_group_" + std::to_string(::getpid()) + ".json";
  const std::string command = std::string("python3 '") + TELLOMI_SOURCE_DIR +
                              "/tools/make_group_rig.py' --source '" +
                              AssetPath("figures/stickman.json") + "' --out '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string fresh = ReadAll(out);
  std::remove(out.c_str());
  ASSERT_FALSE(fresh.empty());
  EXPECT_TRUE(fresh == ReadAll(AssetPath(kGroupFile)))
      << kGroupFile << " is stale: run tools/make_group_rig.py";
}

class CheerGroupScreens : public MainSceneTest {};

// Both screens show the group rig in the player's skin; on the home screen it must draw above the
// screen's full-screen backdrop and under the interface that opens over the screen.
TEST_F(CheerGroupScreens, ShowTheGroupInThePlayersSkin) {
  PrefInfo::SetHumanSkinID(2);
  Load();
  Run(0.5);
  auto check = [](GameObject* object, const char* where) {
    ASSERT_NE(object, nullptr) << where;
    auto* group = object->GetComponent<SkeletonAnimation>();
    ASSERT_NE(group, nullptr) << where;
    EXPECT_TRUE(object->ActiveInHierarchy()) << where;
    ASSERT_TRUE(group->Ready()) << where;
    EXPECT_EQ(group->GetSkeleton()->Data().name, "cheer_group") << where;
    EXPECT_EQ(group->GetSkeleton()->SkinName(), "2") << where;
    EXPECT_TRUE(group->HasAnimation(group->CurrentAnimation())) << where;
  };

  GameObject* home = S().FindPath("/Canvas/Home/MidPanel/Group");
  check(home, "home");
  auto* homeGroup = home->GetComponent<SkeletonAnimation>();
  EXPECT_EQ(homeGroup->sortingLayer, ui::kUiSortingLayer);
  EXPECT_GT(homeGroup->sortingOrder, ui::UiDrawOrder(*S().FindPath("/Canvas/Home/Background")));
  EXPECT_LE(homeGroup->sortingOrder, ui::UiDrawOrder(*S().FindPath("/Canvas/TopUI")));

  Play(1);
  Finish(3);
  check(S().FindPath("/Canvas/WinGamePanel/Group"), "win panel");
}

}  // namespace
}  // namespace tellomi
