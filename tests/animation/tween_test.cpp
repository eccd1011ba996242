/*
 * Starts tweens through the scene's runner and reads transforms and component fields after each
 * stepped frame. The default step is 0.25 s, so a tween of one second takes four frames and its
 * values can be worked out beforehand. The handles tell whether a tween is still active, and the
 * runner's count has to return to 0 once tweens end or their object is destroyed.
 */
#include "platform/animation/tween.h"

#include <gtest/gtest.h>

#include "anim_probe.h"
#include "platform/scene/scene.h"

namespace tellomi {
namespace {

class TweenTest : public ::testing::Test {
 protected:
  void Frames(int n, double dt = 0.25) {
    for (int i = 0; i < n; ++i) scene.RunFrame(dt);
  }
  float X(GameObject* o) const { return o->GetTransform().LocalPosition().x; }

  Scene scene;
  // Refers to a runner obtained from the scene, so the scene has to be declared first and is
  // destroyed after this.
  TweenRunner& tweens = TweenRunner::Of(scene);
  GameObject* box = scene.CreateObject("Box");
};

TEST_F(TweenTest, LoopsRestartOrYoyoAndCompleteOnce) {
  struct Case {
    LoopType type;
    int loops;
    std::vector<float> xs;  // after each 0.25 s frame
  };
  // Moving 10 units in 1 s makes 2.5 per frame, and eight frames are two laps. The single lap ends
  // after four frames and has to hold its end value for the rest.
  const Case cases[] = {
      {LoopType::Yoyo, 2, {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0}},
      {LoopType::Restart, 2, {2.5f, 5, 7.5f, 0, 2.5f, 5, 7.5f, 10}},  // a new lap starts at 0
      {LoopType::Restart, 1, {2.5f, 5, 7.5f, 10, 10, 10, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loops);
    box->GetTransform().SetLocalPosition({0, 0, 0});
    int done = 0;
    Tween t =
        tweens.MoveLocal(box, {10, 0, 0}, 1).SetLoops(c.loops, c.type).OnComplete([&] { ++done; });
    for (size_t i = 0; i < c.xs.size(); ++i) {
      Frames(1);
      EXPECT_NEAR(X(box), c.xs[i], 1e-4) << "frame " << i;
    }
    // In the last case four frames follow the end, so a callback that repeated would show here.
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(tweens.Count(), 0u);
  }
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
  bool done = false;
  Tween t =
      tweens.Rotate(box, 90, 0.5f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { done = true; });
  Frames(41);  // 10.25 s: 20 laps and a half
  EXPECT_TRUE(t.IsActive());
  EXPECT_FALSE(done);
  // Half a lap is 45 of the 90 degrees, whichever way the yoyo is going.
  EXPECT_NEAR(box->GetTransform().LocalRotationZ(), 45, 1e-3);
}

TEST_F(TweenTest, DestroyingTheObjectKillsItsTweensWithoutCompleting) {
  GameObject* child = scene.CreateObject("Child", box);
  bool done = false;
  tweens.MoveLocal(child, {5, 0, 0}, 1).OnComplete([&] { done = true; });
  // A tween on the parent beside the one on the child: destroying the parent has to remove both.
  tweens.Scale(box, 2.0f, 1);
  Frames(1);
  EXPECT_EQ(tweens.Count(), 2u);
  scene.Destroy(box);
  Frames(1);  // the child goes with its parent at the commit
  EXPECT_EQ(tweens.Count(), 0u);
  Frames(4);  // ASan sees any write through the freed objects
  EXPECT_FALSE(done);
}

TEST_F(TweenTest, DelayReadsTheStartValueWhenItRunsOut) {
  tweens.MoveLocal(box, {10, 0, 0}, 1).SetDelay(0.5f);
  Frames(1);
  // Moves the box during the delay. The tween then has 4 units left to cover, and half of its
  // second brings it to 8; a start value read at creation would have given 5.
  box->GetTransform().SetLocalPosition({6, 0, 0});
  Frames(1);  // delay over, starts from 6
  EXPECT_FLOAT_EQ(X(box), 6);
  Frames(2);
  EXPECT_FLOAT_EQ(X(box), 8);
}

TEST_F(TweenTest, UnscaledTweensRunWhilePausedAtTimeScaleZero) {
  GameObject* other = scene.CreateObject("Other");
  tweens.MoveLocal(box, {10, 0, 0}, 1).SetUnscaled();
  tweens.MoveLocal(other, {10, 0, 0}, 1);
  // Scaled time stands still from here, while two frames still give the unscaled tween 0.5 s, half
  // its way.
  scene.GetClock().SetTimeScale(0);
  Frames(2);
  EXPECT_FLOAT_EQ(X(box), 5);
  EXPECT_FLOAT_EQ(X(other), 0);
}

TEST_F(TweenTest, PauseKillAndKillAllOfOneObject) {
  GameObject* other = scene.CreateObject("Other");
  Tween t = tweens.MoveLocal(box, {10, 0, 0}, 1);
  Tween u = tweens.MoveLocal(other, {10, 0, 0}, 2);
  Frames(1);
  t.Pause();
  Frames(2);
  EXPECT_FLOAT_EQ(X(box), 2.5f);
  // Continues from 2.5 as if the paused frames had not passed, so one more frame gives 5.
  t.Play();
  Frames(1);
  EXPECT_FLOAT_EQ(X(box), 5);

  int done = 0;
  // The callback is attached while the tween is already under way and still has to be called.
  t.OnComplete([&] { ++done; });
  t.Kill(true);
  EXPECT_FLOAT_EQ(X(box), 10) << "complete jumps to the end";
  EXPECT_EQ(done, 1);
  t.Kill(true);
  EXPECT_EQ(done, 1) << "a dead handle does nothing";

  tweens.Scale(other, 3.0f, 1);
  // The result is the number of tweens killed: the move and the scale. The move had run 1 s of its
  // 2 s, which is why the object rests at 5.
  EXPECT_EQ(tweens.KillAll(other), 2);
  EXPECT_FALSE(u.IsActive());
  Frames(1);
  EXPECT_FLOAT_EQ(X(other), 5) << "stopped where it was";
}

TEST_F(TweenTest, OnCompleteMayStartAndKillTweens) {
  Tween second;
  // The callback changes the runner's tweens while the runner is in the middle of updating them. A
  // null object matches no tween, so the new one survives; it starts from 4 and makes no progress
  // in the frame that created it.
  tweens.MoveLocal(box, {4, 0, 0}, 0.25f).OnComplete([&] {
    second = tweens.MoveLocal(box, {0, 0, 0}, 0.5f);
    tweens.KillAll(nullptr);
  });
  Frames(1);
  EXPECT_FLOAT_EQ(X(box), 4);
  EXPECT_TRUE(second.IsActive());
  Frames(1);
  EXPECT_FLOAT_EQ(X(box), 2);
}

TEST_F(TweenTest, PathPassesThroughItsPointsAtEvenSpeed) {
  // The way from the origin is 2 + 2 = 4 units long, 1 unit per frame. Frame one ends at (1, 0)
  // heading right, frame three at (2, 1) heading up, which is 90 degrees.
  tweens.MovePath(box, {{2, 0, 0}, {2, 2, 0}}, 1, PathOptions{.orientToPath = true});
  Frames(1);
  EXPECT_NEAR(box->GetTransform().Position2D().x, 1, 1e-4);
  EXPECT_NEAR(box->GetTransform().LocalRotationZ(), 0, 1e-3);
  Frames(2);
  EXPECT_NEAR(box->GetTransform().Position2D().x, 2, 1e-4);
  EXPECT_NEAR(box->GetTransform().Position2D().y, 1, 1e-4);
  EXPECT_NEAR(box->GetTransform().LocalRotationZ(), 90, 1e-3);
  Frames(1);
  EXPECT_EQ(box->GetTransform().Position2D(), Vec2(2, 2));
}

TEST_F(TweenTest, FadeAndFieldTweensWriteComponentFields) {
  auto* probe = box->AddComponent<test::AnimProbe>();
  probe->tint = Color(1, 0, 0, 1);
  tweens.Fade(box, 0, 1, "tint");
  // The path names the registered component, then the field and its part. InQuad at half time
  // gives 0.5 * 0.5 = 0.25 of 8, so 2.
  tweens.FieldTo(box, "AnimProbe.offset.y", 8, 1).SetEase(Ease::InQuad);
  Frames(2);
  EXPECT_FLOAT_EQ(probe->tint.a, 0.5f);
  EXPECT_FLOAT_EQ(probe->tint.r, 1);
  EXPECT_FLOAT_EQ(probe->offset.y, 2);
}

}  // namespace
}  // namespace tellomi
