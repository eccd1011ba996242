/*
 * Checks the easing curves that map progress from 0 to 1 onto a tweened value. Most tests walk the
 * full list of curves, so a curve added to the list is covered at once, and the first test makes
 * sure the list misses none. Exact ends, continuity and a few computed values then pin the shapes,
 * and the last tests tie curves to the names used in data files.
 */
#include "platform/geometry/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace tellomi {
namespace {

TEST(Easing, AllEasesListsEveryCurveOnceWithADistinctName) {
  std::set<Ease> eases;
  std::set<std::string_view> names;
  for (Ease e : AllEases()) {
    eases.insert(e);
    names.insert(EaseName(e));
  }
  // Relies on InOutBounce being the last enumerator and the values running from 0 without gaps. A
  // curve added after it changes this count.
  const size_t count = size_t(Ease::InOutBounce) + 1;
  // Equal sizes for the list and the set of its values rule out repeats, and matching the enum's
  // count rules out omissions.
  EXPECT_EQ(count, AllEases().size());
  EXPECT_EQ(count, eases.size());
  EXPECT_EQ(count, names.size());
}

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
  for (Ease e : AllEases()) {
    SCOPED_TRACE(EaseName(e));
    // Compared exactly, not within a tolerance, so a finished tween lands on its target without a
    // rounding remainder.
    EXPECT_EQ(0.0f, ApplyEase(e, 0));
    EXPECT_EQ(1.0f, ApplyEase(e, 1));
    // Out of range and NaN clamp to the ends.
    EXPECT_EQ(0.0f, ApplyEase(e, -0.5f));
    EXPECT_EQ(1.0f, ApplyEase(e, 7));
    EXPECT_EQ(0.0f, ApplyEase(e, std::numeric_limits<float>::quiet_NaN()));
  }
}

// The exact ends are forced; the curve itself must lead there, or a tween would jump on its
// last frame. Steps must stay small everywhere, including where InOut curves join at 0.5.
TEST(Easing, EveryCurveIsContinuousUpToItsEnds) {
  for (Ease e : AllEases()) {
    SCOPED_TRACE(EaseName(e));
    // Circ curves are vertical at one end, hence the loose bound.
    EXPECT_NEAR(0.0f, ApplyEase(e, 1e-4f), 0.02f);
    // For a circular curve the distance from the end here is about sqrt(2 * 0.0001) = 0.014, just
    // inside the bound.
    EXPECT_NEAR(1.0f, ApplyEase(e, 1 - 1e-4f), 0.02f);
    constexpr int kSteps = 2000;
    float prev = ApplyEase(e, 0);
    for (int k = 1; k <= kSteps; ++k) {
      const float t = float(k) / kSteps;
      const float v = ApplyEase(e, t);
      ASSERT_TRUE(std::isfinite(v)) << t;
      // A step is 0.0005 of the range. The steepest one, at the vertical end of a circular curve,
      // moves about sqrt(2 * 0.0005) = 0.032, so 0.05 lets it through and still catches a real
      // jump.
      ASSERT_LT(std::fabs(v - prev), 0.05f) << "jump before t=" << t;
      prev = v;
    }
  }
}

TEST(Easing, KnownMidpoints) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // InOutQuad is 2 * t * t in its first half, 0.125 at 0.25, and mirrored in the second, giving
  // 0.875 at 0.75. OutBounce first touches 1 at 1 / 2.75, where 7.5625 * t * t is 1. InExpo at one
  // half is 2 to the power of -5, or 1 / 32.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},       {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},     {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f}, {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},   {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::InOutCubic, 0.5f, 0.5f},   {Ease::InOutBounce, 0.5f, 0.5f},
      {Ease::InOutElastic, 0.5f, 0.5f}, {Ease::OutBounce, 1 / 2.75f, 1.0f},
      {Ease::InExpo, 0.5f, 1 / 32.0f},  {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(EaseName(c.ease)) + " at " + std::to_string(c.t));
    EXPECT_NEAR(c.expected, ApplyEase(c.ease, c.t), 1e-5f);
  }
}

// Values outside 0 to 1 are part of the Back curves, so callers must not assume the eased value
// stays within that range.
TEST(Easing, BackOvershootsAndInCurvesStayBelowTheLine) {
  EXPECT_LT(ApplyEase(Ease::InBack, 0.2f), 0.0f);
  EXPECT_GT(ApplyEase(Ease::OutBack, 0.8f), 1.0f);
  for (Ease e : {Ease::InSine, Ease::InQuad, Ease::InCubic, Ease::InQuart, Ease::InQuint,
                 Ease::InExpo, Ease::InCirc}) {
    SCOPED_TRACE(EaseName(e));
    for (float t : {0.1f, 0.5f, 0.9f}) EXPECT_LT(ApplyEase(e, t), t);
  }
}

TEST(Easing, ParseEaseReadsDataFileNamesIgnoringCase) {
  struct Case {
    const char* name;
    Ease ease;
    bool known;
  };
  // Only case is forgiven. A trailing blank or half a name does not match, and whatever fails to
  // match gives Linear with the flag false.
  const Case cases[] = {
      {"linear", Ease::Linear, true},
      {"inOutSine", Ease::InOutSine, true},
      {"outBack", Ease::OutBack, true},
      {"OUTBOUNCE", Ease::OutBounce, true},
      {"inoutelastic", Ease::InOutElastic, true},
      {"", Ease::Linear, false},
      {"wobble", Ease::Linear, false},
      {"inOutSine ", Ease::Linear, false},
      {"inOut", Ease::Linear, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as the opposite of the expected value, so a flag that is left unwritten fails the
    // test.
    bool known = !c.known;
    EXPECT_EQ(c.ease, ParseEase(c.name, &known));
    EXPECT_EQ(c.known, known);
    EXPECT_EQ(c.ease, ParseEase(c.name));  // the flag is optional
  }
}

TEST(Easing, EveryNameParsesBackToItsCurve) {
  for (Ease e : AllEases()) {
    bool known = false;
    EXPECT_EQ(e, ParseEase(EaseName(e), &known)) << EaseName(e);
    // Linear is also the answer for unknown names, so for that curve the flag alone shows that its
    // name was recognised.
    EXPECT_TRUE(known);
  }
}

}  // namespace
}  // namespace tellomi
