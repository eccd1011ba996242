#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/skeleton/skeleton_data.h"

namespace tellomi {
namespace {

using testing_skeleton::ParseString;

// One rotate timeline 0 -> 100 degrees over 1 s with the given curve on the first key, a hold at
// 100 until 2 s, then a step to 40 at 3 s.
std::vector<RotateKey> Keys(const std::string& curve) {
  auto data = ParseString(R"({"format":"tellomi-skeleton","version":1,"bones":[{"name":"root"}],
    "slots":[],"animations":{"a":{"bones":{"root":{"rotate":[
      {"time":0,"angle":0,"curve":)" +
                          curve + R"(},
      {"time":1,"angle":100},
      {"time":2,"angle":100,"curve":"stepped"},
      {"time":3,"angle":40}]}}}}})");
  return data->animations[0].bones[0].rotate;
}

TEST(SkeletonCurves, RotateValuesAtKeyTimes) {
  const struct {
    const char* curve;
    float time;
    float angle;
  } cases[] = {
      {R"("linear")", -1.0f, 0},  // before the first key the first value holds
      {R"("linear")", 0.0f, 0},
      {R"("linear")", 0.25f, 25},
      {R"("linear")", 1.0f, 100},
      {R"("linear")", 1.5f, 100},  // equal neighbours
      {R"("linear")", 2.5f, 100},  // stepped holds until the next key...
      {R"("linear")", 2.999f, 100},
      {R"("linear")", 3.0f, 40},  // ...and jumps on it
      {R"("linear")", 9.0f, 40},  // after the last key the last value holds
      {R"("stepped")", 0.99f, 0},
      {R"("inQuad")", 0.5f, 25},
      {R"("outQuad")", 0.5f, 75},
      {R"("inOutSine")", 0.5f, 50},
      {R"("inOutSine")", 0.25f, 14.6447f},  // (1 - cos(pi/4)) / 2
      // Bezier with control points on the diagonal is a straight line.
      {"[0.25, 0.25, 0.75, 0.75]", 0.3f, 30},
      // Symmetric ease-in-out Bezier: half way in time is half way in value, ends exact.
      {"[0.42, 0, 0.58, 1]", 0.5f, 50},
      {"[0.42, 0, 0.58, 1]", 1.0f, 100},
      // Slow start: (0.42, 0) (1, 1) is well below linear at a quarter.
      {"[0.42, 0, 1, 1]", 0.25f, 9.3f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(SampleRotate(Keys(c.curve), c.time), c.angle, 0.3f) << c.curve << " at " << c.time;
  }
}

TEST(SkeletonCurves, BezierIsMonotonicForEaseInOut) {
  Curve c;
  c.kind = CurveKind::Bezier;
  c.c1x = 0.42f, c.c1y = 0, c.c2x = 0.58f, c.c2y = 1;
  float last = -1;
  for (int i = 0; i <= 100; ++i) {
    const float v = c.Apply(float(i) / 100);
    EXPECT_GE(v, last - 1e-5f);
    last = v;
  }
  EXPECT_NEAR(c.Apply(0), 0, 1e-5f);
  EXPECT_NEAR(c.Apply(1), 1, 1e-5f);
}

TEST(SkeletonCurves, ColourTranslateAndAttachmentKeys) {
  auto data = ParseString(R"({"format":"tellomi-skeleton","version":1,"bones":[{"name":"root"}],
    "slots":[{"name":"s","bone":"root"}],
    "attachments":{"s":{"a":{"type":"circle","radius":1},"b":{"type":"circle","radius":2}}},
    "animations":{"x":{
      "bones":{"root":{"translate":[{"time":0,"x":0,"y":10},{"time":2,"x":4,"y":10}]}},
      "slots":{"s":{"color":[{"time":0,"color":"#000000"},{"time":1,"color":"#ffffff80"}],
                    "attachment":[{"time":0,"name":"a"},{"time":0.5,"name":"b"},
                                  {"time":1,"name":null}]}}}}})");
  const AnimationData& a = data->animations[0];
  EXPECT_EQ(SampleVec2(a.bones[0].translate, 1.0f), Vec2(2, 10));
  const Color mid = SampleColor(a.slots[0].color, 0.5f);
  EXPECT_NEAR(mid.r, 0.5f, 1e-3f);
  EXPECT_NEAR(mid.a, (1.0f + 128.0f / 255.0f) / 2, 1e-3f);
  EXPECT_EQ(SampleAttachment(a.slots[0].attachment, 0.49f), 0);
  EXPECT_EQ(SampleAttachment(a.slots[0].attachment, 0.5f), 1);
  EXPECT_EQ(SampleAttachment(a.slots[0].attachment, 1.5f), -1);  // null hides the slot
}

}  // namespace
}  // namespace tellomi
