// What sets a bystander scene off in a level: a figure sliding on the rope into its trigger.
#include <sstream>
#include <string>

#include "figures/bystanders.h"
#include "figures_fixture.h"
#include "platform/graphics/skeleton_animation.h"

namespace tellomi::test {
namespace {

// Two figures are moved by hand through a trigger loaded from scene text. Trigger() and Sleeper()
// look their object up on each call, so they work only after Place and follow the newest pair.
class BystanderTriggerTest : public StageTest {
 public:
  void SetUp() override {
    StageTest::SetUp();
    SetUpLevel(2);
    for (size_t i = 0; i < 2; ++i) {
      Figure(i).canUpdate = false;  // stand where the test puts them
      Figure(i).GetTransform().SetPosition({3.0f + static_cast<float>(i), 0, 0});
    }
  }

  // A sleeper at (0, -1) and the trigger round him.
  void Place(bool once, bool knocksOff) {
    std::istringstream in(std::string(R"({"format": "tellomi-scene", "version": 1, "objects": [
      {"name": "Sleeper", "position": [0, -1], "components": [
         {"type": "SkeletonAnimation", "animationName": ""},
         {"type": "StickAnimController", "numberOfAnim": 3, "sleep": true}]},
      {"name": "Disturb", "layer": "LevelObject", "components": [
         {"type": "CircleCollider2D", "isTrigger": true, "radius": 0.8},
         {"type": "BystanderTrigger", "targets": ["Sleeper"], "once": )") +
                          (once ? "true" : "false") + R"(, "killsFigure": )" +
                          (knocksOff ? "true" : "false") + "}]}]}");
    LoadSceneFromStream(S(), in, "bystanders.json");
    // The controller needs a frame before the idle animation can be checked.
    Frames(1);
  }
  BystanderTrigger& Trigger() { return *S().FindPath("Disturb")->GetComponent<BystanderTrigger>(); }
  SkeletonAnimation& Sleeper() {
    return *S().FindPath("Sleeper")->GetComponent<SkeletonAnimation>();
  }
  // Figure i slides through the trigger.
  void SlidePast(size_t i, bool moving = true) {
    Figure(i).isMoving = moving;
    // 0.25 is exact in binary, so x takes 17 values from 2 to -2, one frame each. A single jump
    // across would leave no frame with the figure inside.
    for (float x = 2; x >= -2; x -= 0.25f) {
      Figure(i).GetTransform().SetPosition({x, -0.45f, 0});
      Frames(1);
    }
  }
};

TEST_F(BystanderTriggerTest, AFigureSlidingPastSetsTheSceneOffOnceAndOnlyWhenAsked) {
  struct Case {
    bool once, kills;
    int reactions;  // after both figures passed
    bool firstDies;
  };
  // With `once` the second figure adds no reaction, so the count stays at 1. The killing case must
  // come last: the level is not rebuilt, and figure 0 stays dead afterwards.
  const Case cases[] = {{true, false, 1, false}, {false, false, 2, false}, {false, true, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "once " << c.once << " kills " << c.kills);
    Place(c.once, c.kills);
    EXPECT_EQ("naman", Sleeper().CurrentAnimation());
    // This pass comes first because Times() is a running count and must still be 0 here.
    SlidePast(0, /*moving=*/false);
    EXPECT_EQ(0, Trigger().Times()) << "a figure not on the rope sets nothing off";
    SlidePast(0);
    EXPECT_EQ("naman_sau", Sleeper().CurrentAnimation());
    EXPECT_EQ(c.firstDies, Figure(0).isDead);
    SlidePast(1);
    EXPECT_EQ(c.reactions, Trigger().Times());
    // The next case loads objects with the same names, so the old pair has to go or FindPath could
    // return it.
    S().Destroy(S().FindPath("Sleeper"));
    S().Destroy(S().FindPath("Disturb"));
    Frames(1);
  }
}

}  // namespace
}  // namespace tellomi::test
