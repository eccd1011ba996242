#include "platform/geometry/tween_timing.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tellomi {
namespace {

struct Case {
  const char* name;
  TweenTiming timing;
  float elapsed;
  TweenSample expected;
};

// Linear unless the case says otherwise, so t01 reads as the place within the loop.
const Case kCases[] = {
    {"single_start", {.duration = 2}, 0, {0, false, 0}},
    {"single_middle", {.duration = 2}, 0.5f, {0.25f, false, 0}},
    {"single_end_finishes", {.duration = 2}, 2, {1, true, 0}},
    {"single_after_end_stays", {.duration = 2}, 50, {1, true, 0}},
    {"negative_time_is_start", {.duration = 2}, -1, {0, false, 0}},
    {"zero_loops_plays_once", {.duration = 1, .loops = 0}, 1, {1, true, 0}},

    {"restart_second_loop", {.duration = 1, .loops = 3}, 1.25f, {0.25f, false, 1}},
    {"restart_on_boundary", {.duration = 1, .loops = 3}, 2, {0, false, 2}},
    // Frame times summed in floats fall a hair short of the boundary; that is the boundary.
    {"restart_hair_short", {.duration = 1, .loops = 3}, 1.9999999f, {0, false, 2}},
    {"restart_finishes", {.duration = 1, .loops = 3}, 3, {1, true, 2}},
    {"restart_forever", {.duration = 1, .loops = -1}, 10.5f, {0.5f, false, 10}},
    {"restart_forever_never_finishes", {.duration = 1, .loops = -1}, 1e6f, {0, false, 1000000}},

    {"yoyo_forward", {.duration = 1, .loops = 2, .type = LoopType::Yoyo}, 0.25f, {0.25f, false, 0}},
    {"yoyo_back", {.duration = 1, .loops = 2, .type = LoopType::Yoyo}, 1.25f, {0.75f, false, 1}},
    {"yoyo_even_loops_end_at_start",
     {.duration = 1, .loops = 2, .type = LoopType::Yoyo},
     2,
     {0, true, 1}},
    {"yoyo_odd_loops_end_at_end",
     {.duration = 1, .loops = 3, .type = LoopType::Yoyo},
     3,
     {1, true, 2}},
    {"yoyo_forever_third_loop_forward",
     {.duration = 2, .loops = -1, .type = LoopType::Yoyo},
     5,
     {0.5f, false, 2}},
    {"yoyo_forever_far_out_keeps_alternating",
     {.duration = 1, .loops = -1, .type = LoopType::Yoyo},
     3e9f,
     {0, false, 1 << 30}},

    // The ease applies to the place within the loop and mirrors with a Yoyo.
    {"eased", {.duration = 1, .ease = Ease::InQuad}, 0.5f, {0.25f, false, 0}},
    {"eased_yoyo_back",
     {.duration = 1, .loops = 2, .type = LoopType::Yoyo, .ease = Ease::InQuad},
     1.25f,
     {0.5625f, false, 1}},

    {"zero_duration_finishes_at_once",
     {.duration = 0, .loops = 2, .type = LoopType::Yoyo},
     0,
     {0, true, 1}},
    {"zero_duration_forever_holds_the_end", {.duration = 0, .loops = -1}, 3, {1, false, 0}},
    {"nan_duration_finishes",
     {.duration = std::numeric_limits<float>::quiet_NaN()},
     1,
     {1, true, 0}},
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class SampleTweenTest : public ::testing::TestWithParam<Case> {};

TEST_P(SampleTweenTest, GivesPlaceLoopAndWhetherFinished) {
  const Case& c = GetParam();
  const TweenSample got = SampleTween(c.timing, c.elapsed);
  EXPECT_NEAR(c.expected.t01, got.t01, 1e-5f);
  EXPECT_EQ(c.expected.finished, got.finished);
  EXPECT_EQ(c.expected.loopIndex, got.loopIndex);
}

INSTANTIATE_TEST_SUITE_P(SampleTween, SampleTweenTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Driven frame by frame like the game does, a tween finishes when its time is up, on its end
// value, and stays there; its loop index never goes backwards.
TEST(SampleTween, FrameByFrameFinishesOnTimeAndStaysFinished) {
  const TweenTiming timing{
      .duration = 0.7f, .loops = 3, .type = LoopType::Yoyo, .ease = Ease::OutBack};
  float elapsed = 0;
  int lastLoop = 0;
  int firstFinished = -1;
  for (int frame = 0; frame < 200; ++frame) {
    elapsed += 1.0f / 60;
    const TweenSample s = SampleTween(timing, elapsed);
    SCOPED_TRACE(frame);
    EXPECT_GE(s.loopIndex, lastLoop);
    lastLoop = s.loopIndex;
    if (firstFinished >= 0) {
      EXPECT_TRUE(s.finished);
    }
    if (s.finished) {
      EXPECT_EQ(1.0f, s.t01);
      EXPECT_EQ(2, s.loopIndex);
      if (firstFinished < 0) firstFinished = frame;
    }
  }
  // 2.1 s is frame 126 counting from one; float sums may land either side of it.
  EXPECT_GE(firstFinished, 125);
  EXPECT_LE(firstFinished, 126);
}

}  // namespace
}  // namespace tellomi
