// The shared stage: anchors, the rescue vehicle, the house and its fire, and the release
// control.
#include <set>

#include "figures_fixture.h"
#include "platform/input/input.h"
#include "screens/on_click_img.h"

namespace tellomi::test {
namespace {

class GameplayStageTest : public StageTest {
 public:
  GameObject* Find(const char* path) { return S().FindPath(path); }
};

TEST_F(GameplayStageTest, RegistersAsTheStageAndTheRopesListener) {
  // Compared as pointers to the interface, because a base part of an object may have a different
  // address from the whole.
  EXPECT_EQ(&Stage(), static_cast<StageHooks*>(stage));
  SetUpLevel(3);
  EXPECT_EQ(static_cast<RopeListener*>(stage), rope->Listener());
  // Not the number of figures: the level has three, and four is expected.
  EXPECT_EQ(4, Stage().HouseCount());
  EXPECT_EQ(0, Stage().HouseFiguresDone());
  EXPECT_FALSE(rope->IsHumenMoving());
}

TEST_F(GameplayStageTest, AnchorsPostAndRescuePointFollowTheMap) {
  struct Case {
    bool startRight;
    bool endRight;
  };
  // The mixed case shows that the start side and the end side are mirrored independently.
  for (const Case c : {Case{true, true}, Case{false, false}, Case{true, false}}) {
    SCOPED_TRACE(testing::Message() << c.startRight << c.endRight);
    SetUpLevel(2, c.startRight, c.endRight);
    EXPECT_EQ(Vec3(-2, 3, 0), stage->startPos->GetTransform().LocalPosition());
    EXPECT_EQ(Vec3(2, -4, 0), stage->endPos->GetTransform().LocalPosition());
    EXPECT_EQ(Vec3(c.startRight ? 1.2f : -1.2f, -0.77f, 0),
              stage->postTransform->GetTransform().LocalPosition());
    // The house pictures open to the right; a house opening left is shown mirrored.
    EXPECT_EQ(Vec3(c.startRight ? 1.f : -1.f, 1, 1),
              stage->houseTransform->GetTransform().LocalScale());
    const float side = c.endRight ? 1.f : -1.f;
    EXPECT_EQ(Vec3(side, 1, 1), stage->endPos->GetTransform().LocalScale());
    EXPECT_EQ(Vec3(side, 1, 1), stage->boardTransform->GetTransform().LocalScale());
    // The rope starts at the post's reel, on the house's open side.
    const Vec2 anchor = rope->positions.at(0);
    // The map's start is at x = -2 and the post stands 1.2 to the open side, giving -0.8 or -3.2.
    // The height is the same for both.
    EXPECT_NEAR(c.startRight ? -0.8f : -3.2f, anchor.x, 1e-5f);
    EXPECT_NEAR(2.91f, anchor.y, 1e-5f);
  }
}

TEST_F(GameplayStageTest, ExactlyOneVehicleAndThePremiumHospitalWins) {
  struct Case {
    bool plane;
    bool premium;
    const char* shown;
  };
  const Case cases[] = {
      {false, false, "Ambulance"},
      {true, false, "Plane"},
      {false, true, "Hospital"},
      {true, true, "Hospital"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // The plane flag is also passed as the challenge flag, so the plane cases run as challenge
    // levels. The same stage is set up again each time, so the vehicle of the previous case has to
    // be hidden too.
    SetUpLevel(1, true, true, c.plane, c.plane, c.premium);
    for (GameObject* v : {stage->ambulanceObj, stage->planeObj, stage->hospitalObj}) {
      EXPECT_EQ(v->Name() == c.shown, v->ActiveSelf()) << v->Name();
    }
  }
}

TEST_F(GameplayStageTest, SetHouseShowsOneHouseWithItsFireOut) {
  SetUpLevel(1);
  stage->SetHouse(2);
  for (size_t i = 0; i < stage->houseHolder.size(); ++i) {
    EXPECT_EQ(i == 2, stage->houseHolder[i]->ActiveSelf()) << i;
  }
  EXPECT_EQ(stage->houseHolder[2], stage->currentHouse);
  // The first child of a house is its fire, and a scale of zero means it is out.
  EXPECT_EQ(Vec3(0, 0, 0), stage->currentHouse->Child(0)->GetTransform().LocalScale());

  std::set<GameObject*> seen;
  for (int i = 0; i < 40; ++i) {
    // A negative index asks for a random house. Forty draws need to give at least two different
    // ones.
    stage->SetHouse(-1);
    seen.insert(stage->currentHouse);
  }
  EXPECT_GT(seen.size(), 1u) << "a random house each time";
}

TEST_F(GameplayStageTest, FireClosesAQuarterOfTheGapEachFrameUntilFull) {
  SetUpLevel(1);
  stage->SetHouse(0);
  stage->Ignite();
  const Transform& fire = stage->currentHouse->Child(0)->GetTransform();
  // Ignite has already taken one step, from 0 to 0.24. Each later frame covers 0.24 of what is
  // left, so the gap shrinks by a factor of 0.76: 0.76, 0.578, 0.439 and so on.
  float gap = 1 - fire.LocalScale().x;
  EXPECT_NEAR(0.76f, gap, 1e-5f) << "the first step comes at once";
  int frames = 0;
  while (fire.LocalScale().x < 1 && frames < 60) {
    Frames(1);
    ++frames;
    const float now = 1 - fire.LocalScale().x;
    // The closing frame jumps to full size and leaves no gap, so the ratio does not apply to it.
    if (now > 0) {
      EXPECT_NEAR(gap * 0.76f, now, 1e-5f) << "frame " << frames;
    }
    gap = now;
  }
  EXPECT_EQ(Vec3(1, 1, 1), fire.LocalScale());
  // Shrinking by a factor alone would never reach 1. After 16 frames the gap is 0.76 to the 17th
  // power, about 0.0094, and frame 17 sets the full scale.
  EXPECT_EQ(17, frames);
}

TEST_F(GameplayStageTest, ClearEmptiesTheRopeAndResetsTheQueue) {
  SetUpLevel(2);
  Connect({rope->positions.at(0), {2, -4}});
  crowd->Move();
  // Makes sure the queue has really advanced; otherwise the zero expected after clearing would
  // prove nothing.
  ASSERT_EQ(1, crowd->currentHuman);
  Stage().ClearStage();
  EXPECT_TRUE(rope->positions.empty());
  EXPECT_FALSE(crowd->wasConnected);
  EXPECT_EQ(0, crowd->currentHuman);
  EXPECT_EQ(0, crowd->loadingTime);
}

TEST_F(GameplayStageTest, HoldingTheControlSetsIsClickedOnlyWhilePressAllowed) {
  GameObject* button = Find("/GameplayStage/HoldControl/HoldButton");
  ASSERT_NE(nullptr, button);
  auto* control = button->GetComponent<OnClickImg>();
  ASSERT_NE(nullptr, control);
  struct Case {
    const char* name;
    bool canPress;
    bool before;
    bool down;  // press, else release
    bool after;
  };
  const Case cases[] = {
      {"press", true, false, true, true},
      {"release", true, true, false, false},
      {"press while the offer is up", false, false, true, false},
      {"release while the offer is up", false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    level->canPress = c.canPress;
    // Set directly, so no case depends on the one before. While canPress is false, neither a press
    // nor a release may change it.
    level->isClicked = c.before;
    if (c.down)
      control->OnPointerDown(PointerEvent{});
    else
      control->OnPointerUp(PointerEvent{});
    EXPECT_EQ(c.after, level->isClicked);
  }
}

TEST_F(GameplayStageTest, AHoldReleasedDuringTheContinueOfferEndsWhenPlayResumes) {
  SetUpLevel(2);
  auto* control = Find("/GameplayStage/HoldControl/HoldButton")->GetComponent<OnClickImg>();
  level->canPress = true;
  control->OnPointerDown(PointerEvent{});
  level->canPress = false;  // the offer comes up
  // This release does not reach isClicked, because presses are locked.
  control->OnPointerUp(PointerEvent{});
  Frames(3);
  EXPECT_TRUE(level->isClicked) << "untouched while presses are locked";
  level->canPress = true;  // the player continued
  // No new pointer event comes here: the frame update alone has to end the stale hold once presses
  // are allowed again. Without that the hold would go on with no finger down.
  Frames(1);
  EXPECT_FALSE(level->isClicked);
}

TEST_F(GameplayStageTest, TheControlsHintShowsOnceTheRopeIsConnected) {
  SetUpLevel(2);
  GameObject* hint = Find("/GameplayStage/HoldControl/HoldButton/Hint");
  auto* control = Find("/GameplayStage/HoldControl/HoldButton")->GetComponent<OnClickImg>();
  Frames(1);
  EXPECT_FALSE(hint->ActiveSelf());
  // The flag is set by hand, without laying a rope, because the hint depends on it and is
  // refreshed in the next frame.
  rope->wasConnected = true;
  Frames(1);
  EXPECT_TRUE(hint->ActiveSelf());
  control->OnPointerDown(PointerEvent{});
  Frames(1);
  EXPECT_FALSE(hint->ActiveSelf()) << "out of the way while held";
}

}  // namespace
}  // namespace tellomi::test
