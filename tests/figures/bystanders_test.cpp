// Bystander scenes: their idle and reaction animations, the event-driven sounds, and what sets
// them off.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "figures/bystanders.h"
#include "platform/audio/audio_system.h"
#include "platform/content/scene_io.h"
#include "platform/core/assets.h"
#include "platform/core/random.h"
#include "platform/graphics/renderers.h"
#include "platform/graphics/skeleton_animation.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"
#include "platform/store/active_store.h"
#include "platform/store/key_value_store.h"
#include "presentation/sound_manager.h"

namespace tellomi::test {
namespace {

// A scene with the shipped sound set-up (the main scene's SoundManager, silent) and figures
// loaded from scene text.
class BystanderTest : public ::testing::Test {
 public:
  // The order matters: the store and the single instances are replaced and the silent option is
  // set before Load creates the SoundManager. The fixed seed makes random choices repeat from run
  // to run.
  void SetUp() override {
    SetActiveStore(MakeMemoryStore());
    ResetAllSingleInstances();
    SoundManager::DeviceOptions().silent = true;
    GameRandom().Seed(5);
    scene.AddDefaultSystems();
    std::ifstream in(AssetPath("scenes/main.json"));
    const nlohmann::json main = nlohmann::json::parse(in);
    nlohmann::json sound;
    // Picks the SoundManager's own record out of the main scene, so the tests run with its clip
    // settings without loading the rest of that scene. If several objects had one, the last would
    // win.
    for (const auto& o : main["objects"])
      for (const auto& c : o.value("components", nlohmann::json::array()))
        if (c.value("type", "") == "SoundManager") sound = c;
    ASSERT_FALSE(sound.is_null());
    Load(R"({"name": "Sound", "components": [)" + sound.dump() + "]}");
  }
  void TearDown() override {
    // Single instances and the store outlive the scene object, so both are cleared for whichever
    // test runs next.
    ResetAllSingleInstances();
    SetActiveStore(nullptr);
  }

  // `objects` is a list of object texts separated by commas, without the outer brackets, so one
  // call can load several.
  void Load(const std::string& objects) {
    std::istringstream in(R"({"format": "tellomi-scene", "version": 1, "objects": [)" + objects +
                          "]}");
    LoadSceneFromStream(scene, in, "test.json");
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.RunFrame(1.0 / 60);
  }
  // Adding 0.5 before the cut rounds to the nearest frame: 0.45 s gives 27 frames. Without it a
  // product just below a whole number would lose a frame.
  void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
  // The path must exist, since the result is dereferenced unchecked. Tests use FindPath on its own
  // when they want the pointer.
  GameObject& Obj(const std::string& path) { return *scene.FindPath(path); }
  SkeletonAnimation& Spine(const std::string& path) {
    return *Obj(path).GetComponent<SkeletonAnimation>();
  }
  // Plays of `clip` since the last call for it.
  int NewPlays(const std::string& clip) {
    // PlayCount is a running total, so the difference from the remembered value gives the new
    // plays. A call whose result is dropped sets the baseline for the next one.
    const int total = SoundManager::Instance()->Audio().PlayCount(clip);
    const int fresh = total - seen_[clip];
    seen_[clip] = total;
    return fresh;
  }

  Scene scene;

 private:
  std::map<std::string, int> seen_;
};

// A skeletal bystander named "Fig" with the controller's extra fields.
std::string Figure(const std::string& fields, const std::string& children = "[]") {
  return R"({"name": "Fig", "components": [{"type": "SkeletonAnimation", "animationName": ""},
            {"type": "StickAnimController")" +
         fields + R"(}], "children": )" + children + "}";
}

TEST_F(BystanderTest, EachSceneNumberIdlesAndReactsWithItsOwnAnimations) {
  struct Case {
    bool dance;
    int number;
    const char* idle;
    bool loops;
    const char* reaction;
  };
  // The dance flag selects a different table: number 7 is "treocay_loop" as a scene but "dance_02"
  // as a dance. The first row is the one whose idle does not loop.
  const Case cases[] = {{false, 0, "dienthoai_ngu", false, "dienthoai_ngu_sau"},
                        {false, 7, "treocay_loop", true, "treocay_nga"},
                        {false, 10, "dance_02", true, "dance__02_sau"},
                        {false, 18, "naman_khongngu_2/hotdog", true, "naman_khongngu_sau_2/hotdog"},
                        {true, 5, "Sing", true, "Die Sing"},
                        {true, 7, "dance_02", true, "dance__02_sau"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.dance ? "dance " : "scene ") << c.number);
    Load(Figure(std::string(R"(, "isDance": )") + (c.dance ? "true" : "false") +
                R"(, "numberOfAnim": )" + std::to_string(c.number)));
    Frames(2);
    auto& fig = *Obj("Fig").GetComponent<StickAnimController>();
    EXPECT_EQ(c.idle, fig.idleAnim);
    EXPECT_EQ(c.reaction, fig.activeAnim);
    EXPECT_EQ(c.idle, Spine("Fig").CurrentAnimation());
    // An assertion that stops the test, because the next line dereferences the track.
    ASSERT_NE(nullptr, Spine("Fig").State()->Current(0));
    EXPECT_EQ(c.loops, Spine("Fig").State()->Current(0)->Loop());
    // Forgets earlier plays, so the sum below counts only what the reaction starts.
    NewPlays("stick_angry_1"), NewPlays("stick_angry_2"), NewPlays("stick_angry_3");
    fig.Active();
    Frames(1);
    EXPECT_EQ(c.reaction, Spine("Fig").CurrentAnimation());
    EXPECT_FALSE(Spine("Fig").State()->Current(0)->Loop()) << "the reaction plays once";
    if (c.dance) {
      // Any one of the three variants may be picked, so only their sum is fixed.
      EXPECT_EQ(1, NewPlays("stick_angry_1") + NewPlays("stick_angry_2") + NewPlays("stick_angry_3"));
    }
    scene.Destroy(&Obj("Fig"));
    Frames(1);
  }
}

TEST_F(BystanderTest, ANumberOutsideTheTablesKeepsTheNamesFromTheLevelAndStartsNothing) {
  // 20 is in no table, so the controller keeps the two names given here and leaves track 0 empty.
  Load(Figure(R"(, "numberOfAnim": 20, "idleAnim": "naman", "activeAnim": "naman_sau")"));
  Frames(2);
  auto& fig = *Obj("Fig").GetComponent<StickAnimController>();
  EXPECT_EQ("naman", fig.idleAnim);
  EXPECT_EQ("naman_sau", fig.activeAnim);
  EXPECT_EQ(nullptr, Spine("Fig").State()->Current(0));
  BystanderScene s;
  EXPECT_FALSE(FindBystanderScene(-1, false, s));
  // Number 7 exists among the dances, as the test above shows, so 8 is the first number past their
  // end.
  EXPECT_FALSE(FindBystanderScene(8, true, s));
}

TEST_F(BystanderTest, ASleeperChewsAndShowsItsBubbleAtItsEventsAndTurnsAngryWhenWoken) {
  // `zAnim` is a path to the bubble object, which starts hidden so that its appearance can only
  // come from the event.
  Load(Figure(R"(, "numberOfAnim": 3, "sleep": true, "zAnim": "Fig/Z", "angry": "angry.svg")",
              R"([{"name": "Z", "active": false, "components": [{"type": "ZController"}],
                  "children": [{"name": "Face", "components": [{"type": "SpriteRenderer"}]}]}])"));
  Frames(1);
  GameObject& bubble = Obj("Fig/Z");
  // "naman": "an" at 0.5 s, "zzz" at 1.6 s, a loop of its own length.
  Seconds(0.4f);
  EXPECT_FALSE(bubble.ActiveSelf());
  Seconds(0.2f);
  EXPECT_GE(NewPlays("chew_1") + NewPlays("chew_2") + NewPlays("chew_3"), 1);
  EXPECT_FALSE(bubble.ActiveSelf());
  Seconds(1.1f);
  EXPECT_TRUE(bubble.ActiveSelf()) << "the bubble shows at the first zzz";
  // Played again (the scene's idle is a one-shot), it shows the bubble again.
  bubble.SetActive(false);
  Seconds(1.5f);
  // Restarts the one-shot, so its event times count from here again: at 1.0 s the bubble is still
  // hidden, and at 1.7 s the event at 1.6 s has passed.
  Spine("Fig").SetAnimation(0, "naman", false);
  Seconds(1.0f);
  EXPECT_FALSE(bubble.ActiveSelf());
  Seconds(0.7f);
  EXPECT_TRUE(bubble.ActiveSelf()) << "and at the next one";

  Obj("Fig").GetComponent<StickAnimController>()->Active();
  Frames(1);
  // Waking swaps the sprite on the bubble's child for the one named in the `angry` field.
  EXPECT_EQ("angry.svg", Obj("Fig/Z/Face").GetComponent<SpriteRenderer>()->sprite);
  EXPECT_EQ("naman_sau", Spine("Fig").CurrentAnimation());
}

TEST_F(BystanderTest, AThiefLaughsThenLoopsAndWhenCaughtTheAlarmComesBeforeTheCaughtSound) {
  Load(Figure(R"(, "haveThief": true, "police": "Police")") +
       R"(, {"name": "Police", "active": false})");
  Frames(1);
  auto& thief = *Obj("Fig").GetComponent<StickAnimController>();
  EXPECT_EQ("antrom_stick_1", Spine("Fig").CurrentAnimation());
  EXPECT_FALSE(Spine("Fig").State()->Current(0)->Loop());
  // Stops just short of the laugh event, to show that the sound hangs on the event and not on the
  // start of the animation.
  Seconds(2.3f);
  EXPECT_EQ(0, NewPlays("stick_laugh"));
  Seconds(0.2f);  // the "cuoi" event at 2.4 s
  EXPECT_GE(NewPlays("stick_laugh"), 1);
  // By 2.5 s the one-shot opening has also given way to the looping second animation.
  EXPECT_EQ("antrom_stick_2", Spine("Fig").CurrentAnimation());
  EXPECT_TRUE(Spine("Fig").State()->Current(0)->Loop());

  // Set off twice: each time the alarm at once and the caught sound half a second later.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    thief.Active();
    EXPECT_TRUE(scene.FindPath("Police")->ActiveSelf());
    // Checked with no frame in between, so Active() itself must start the alarm.
    EXPECT_EQ(1, NewPlays("alarm"));
    // The checks at 0.45 and 0.55 s bracket the half-second delay. The second round shows that the
    // delay starts afresh each time.
    Seconds(0.45f);
    EXPECT_EQ(0, NewPlays("stick_caught_thief"));
    Seconds(0.1f);
    EXPECT_EQ(1, NewPlays("stick_caught_thief"));
    EXPECT_EQ("antrom_stick_sau", Spine("Fig").CurrentAnimation());
  }
}

TEST_F(BystanderTest, TheSecondKindPlaysItsBeforeAndAfterScenes) {
  struct Case {
    const char* what;
    const char* fields;
    // In the apple case this is still the `animTruoc` animation after a second, while the other
    // cases have moved on to `animSau`.
    const char* mainAfter;  // the main skeleton's animation once set off (after 1 s)
    bool policeShown;
    const char* sound;
  };
  const Case cases[] = {
      {"robbery", R"("isRob": true, "animTruoc": "antrom_stick", "animSau": "antrom_stick_sau")",
       "antrom_stick_sau", true, "alarm"},
      {"toilet", R"("isWC": true, "animTruoc": "dabong", "animSau": "dabong_sau")", "dabong_sau",
       false, "slap"},
      {"apple", R"("isEatApple": true, "animTruoc": "tennis", "animSau": "tennis_sau")", "tennis",
       false, "falling"},
      {"plain", R"("animTruoc": "tapta", "animSau": "tapta_sau")", "tapta_sau", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // "Cop" and "Two/Second" both start inactive, so finding them active later shows what Active()
    // did.
    Load(std::string(R"({"name": "Two", "components": [{"type": "SkeletonAnimation", "animationName": ""},
           {"type": "StickAnimController2", "police": "Cop", "spine2": "Two/Second", )") +
         c.fields + R"(}], "children": [{"name": "Second", "active": false, "components": [
           {"type": "SkeletonAnimation", "animationName": ""}]}]},
           {"name": "Cop", "active": false})");
    Frames(1);
    EXPECT_TRUE(Spine("Two").State()->Current(0)->Loop()) << "isLoop by default";
    // Sets the baseline, so that only plays after Active() count.
    NewPlays(c.sound);
    Obj("Two").GetComponent<StickAnimController2>()->Active();
    Seconds(1);
    EXPECT_EQ(c.mainAfter, Spine("Two").CurrentAnimation());
    EXPECT_EQ(c.policeShown, scene.FindPath("Cop")->ActiveSelf());
    if (*c.sound) {
      EXPECT_EQ(1, NewPlays(c.sound));
    }
    if (std::string(c.what) == "toilet") {
      EXPECT_TRUE(Obj("Two/Second").ActiveSelf()) << "the second figure walks in";
    }
    scene.Destroy(&Obj("Two"));
    // The police object is a root of its own, not a child of "Two", so it has to be destroyed
    // separately.
    scene.Destroy(scene.FindPath("Cop"));
    Frames(1);
  }
}

}  // namespace
}  // namespace tellomi::test
