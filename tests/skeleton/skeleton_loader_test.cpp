/*
 * Checks what the skeleton loader builds from valid JSON and how it reports broken JSON. Valid
 * cases parse a rig and inspect the resulting bones, slots, draw order and triangles. Error cases
 * feed it one defect at a time, either patched into the shared arm rig or appended to a minimal
 * one, and look for a fragment of the ContentError text. Those fragments include the path to the
 * faulty field, so changing the wording or path format of an error means changing these tables
 * too.
 */
#include "platform/skeleton/skeleton_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "platform/content/content_error.h"

namespace tellomi {
namespace {

using testing_skeleton::ArmData;
using testing_skeleton::ParseString;

TEST(SkeletonLoader, ReadsBonesSlotsSkinsAndAnimations) {
  auto data = ArmData();
  ASSERT_EQ(data->bones.size(), 2u);
  // Parents are stored as indices into the bone list, and "root" is listed first.
  EXPECT_EQ(data->bones[1].parent, 0);
  const SlotData& arm = data->slots[size_t(data->FindSlot("arm"))];
  ASSERT_EQ(arm.attachments.size(), 1u);
  // A line without "to" runs along the whole bone.
  EXPECT_EQ(arm.attachments[0].to, Vec2(1, 0));
  // "default" counts as a skin of its own, next to "blue" and "bare".
  EXPECT_EQ(data->skins.size(), 3u);
  const AnimationData* swing = data->FindAnimation("swing");
  ASSERT_NE(swing, nullptr);
  EXPECT_FLOAT_EQ(swing->duration, 1.0f);  // from the last key when not given
  EXPECT_FLOAT_EQ(data->FindAnimation("lift")->duration, 2.0f);
  EXPECT_EQ(data->FindAnimation("nope"), nullptr);
}

// A slot without "order" uses its position in the list, so b at index 1 gets 1 and c's 0.5 moves
// it ahead of b. The result holds slot indices from first to last drawn.
TEST(SkeletonLoader, DrawOrderFollowsOrderFieldThenListing) {
  auto data = ParseString(R"({"format":"tellomi-skeleton","version":1,
    "bones":[{"name":"root"}],
    "slots":[{"name":"a","bone":"root","order":2},{"name":"b","bone":"root"},
             {"name":"c","bone":"root","order":0.5}]})");
  EXPECT_EQ(data->drawOrder, (std::vector<int>{2, 1, 0}));  // c 0.5, b 1, a 2
}

TEST(SkeletonLoader, PolygonIsTriangulatedOnLoad) {
  auto data = ParseString(R"({"format":"tellomi-skeleton","version":1,
    "bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"l"}],
    "attachments":{"s":{"l":{"type":"polygon","points":[[0,0],[2,0],[2,1],[1,1],[1,2],[0,2]]}}}})");
  const AttachmentData& a = data->slots[0].attachments[0];
  // A simple outline of n corners splits into n - 2 triangles of three indices each, here 12
  // indices. Only the count is checked, not which corners are joined.
  EXPECT_EQ(a.indices.size(), 4u * 3u);  // an L of six corners is four triangles
}

// One defect to put into the arm rig and the error it must cause. The message is matched as a
// substring, so it may stop short of the full text.
struct BrokenCase {
  const char* label;
  std::string from;  // replaced in the arm fixture...
  std::string to;    // ...by this
  std::string message;
};

// Replaces only the first match, so the search text must first occur at the intended place:
// "name": "arm" with its comma, for example, first occurs as the rig's own name, not as a bone's.
std::string Patched(const BrokenCase& c) {
  std::string text = testing_skeleton::kArmJson;
  const size_t at = text.find(c.from);
  // A non-fatal check is needed, since the fatal kind cannot be used in a function that returns a
  // value. Without a match the text comes back unpatched, and the caller's "loaded without error"
  // failure follows as well.
  EXPECT_NE(at, std::string::npos) << c.label << ": fixture text not found: " << c.from;
  if (at != std::string::npos) text.replace(at, c.from.size(), c.to);
  return text;
}

TEST(SkeletonLoader, ErrorsNameFileAndField) {
  // Paths name list items by index and object members by key. Shortening lift's duration to 1, for
  // instance, leaves its root key at 2 s outside the clip, and the loader must reject that rather
  // than cut the clip off.
  const BrokenCase cases[] = {
      {"format", R"("format": "tellomi-skeleton")", R"("format": "spine")",
       "arm.json: format: expected \"tellomi-skeleton\""},
      {"version", R"("version": 1)", R"("version": 2)", "arm.json: version: expected 1"},
      {"unknown parent", R"("parent": "root")", R"("parent": "hand")",
       "arm.json: bones[1].parent: unknown bone \"hand\""},
      {"second root", R"(, "parent": "root")", "", "arm.json: bones[1].parent: only the first"},
      {"slot bone", R"("bone": "arm", "attachment": "stick")", R"("bone": "leg")",
       "arm.json: slots[0].bone: unknown bone \"leg\""},
      {"slot attachment", R"("attachment": "stick")", R"("attachment": "pole")",
       "arm.json: slots[0].attachment: no attachment \"pole\""},
      {"colour", R"("color": "#ffffff")", R"("color": "#ffzzff")",
       "arm.json: slots[0].color: bad hex digit"},
      {"attachment type", R"("type": "line")", R"("type": "spline")",
       "arm.json: attachments.arm.stick.type: unknown attachment type \"spline\""},
      {"radius", R"("radius": 0.1)", R"("radius": -1)",
       "arm.json: attachments.tip.small.radius: must be positive"},
      {"skin slot", R"("blue": {"arm")", R"("blue": {"leg")",
       "arm.json: skins.blue.leg: unknown slot"},
      {"skin attachment", R"("attachment": null)", R"("attachment": "huge")",
       "arm.json: skins.bare.tip.attachment: no attachment \"huge\""},
      {"key order", R"({"time": 1, "angle": 90})", R"({"time": -0.5, "angle": 90})",
       "arm.json: animations.swing.bones.arm.rotate[1].time: must not be negative"},
      {"key order", R"({"time": 0, "angle": 0}, {"time": 1, "angle": 90})",
       R"({"time": 1, "angle": 0}, {"time": 0.5, "angle": 90})",
       "arm.json: animations.swing.bones.arm.rotate[1].time: keys must be in time order"},
      {"angle type", R"("angle": 90)", R"("angle": "ninety")",
       "arm.json: animations.swing.bones.arm.rotate[1].angle: expected a number"},
      {"curve", R"({"time": 0, "angle": 0})", R"({"time": 0, "angle": 0, "curve": "wobbly"})",
       "arm.json: animations.swing.bones.arm.rotate[0].curve: unknown curve \"wobbly\""},
      {"bezier", R"({"time": 0, "angle": 0})", R"({"time": 0, "angle": 0, "curve": [2, 0, 1, 1]})",
       "arm.json: animations.swing.bones.arm.rotate[0].curve: the control points' x"},
      {"timeline kind", R"({"arm": {"rotate")", R"({"arm": {"spin")",
       "arm.json: animations.swing.bones.arm.spin: unknown timeline"},
      {"animated bone", R"({"root": {"translate")", R"({"hip": {"translate")",
       "arm.json: animations.lift.bones.hip: unknown bone"},
      {"duration", R"("duration": 2)", R"("duration": 1)",
       "arm.json: animations.lift.duration: 1 is shorter than the last key at 2"},
      {"event name", R"({"time": 0.5, "name": "half"})", R"({"time": 0.5})",
       "arm.json: animations.swing.events[0].name: missing"},
      {"key attachment", R"("name": "big")", R"("name": "giant")",
       "arm.json: animations.tipswap.slots.tip.attachment[1].name: no attachment \"giant\""},
      {"json", R"("name": "arm",)", R"("name": "arm")", "arm.json: (json): "},
  };
  // Reaching the line after the parse means the defect went unnoticed. That failure is non-fatal,
  // so the remaining cases still run; an exception of another type is not caught here and would
  // end the loop.
  for (const BrokenCase& c : cases) {
    try {
      ParseString(Patched(c), "arm.json");
      ADD_FAILURE() << c.label << ": loaded without error";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.label << ": got \"" << e.what() << "\"";
    }
  }
}

TEST(SkeletonLoader, ShapeErrors) {
  // The text stops where the value of attachment "p" belongs. Each case supplies that value, and
  // the loop adds three braces to close the slot, the attachments and the whole document.
  const std::string head = R"({"format":"tellomi-skeleton","version":1,"bones":[{"name":"root"}],
    "slots":[{"name":"s","bone":"root"}],"attachments":{"s":{"p":)";
  // The order of the loader's checks shows here. Three points on one line pass the count but
  // enclose no area. Two points are too few for a filled polygon, yet with "fill" false they are
  // accepted and the complaint moves on to the stroke.
  const struct {
    const char* shape;
    const char* message;
  } cases[] = {
      {R"({"type":"polygon","points":[[0,0],[1,1],[2,2]]})", "s.p.points: the outline has no area"},
      {R"({"type":"polygon","points":[[0,0],[1,1]]})", "needs at least three points"},
      {R"({"type":"polygon","fill":false,"points":[[0,0],[1,1]]})", "s.p.stroke: an unfilled"},
      {R"({"type":"polygon","points":[[0,0],[1]]})", "s.p.points[1]: expected [x, y]"},
      {R"({"type":"line","thickness":0})", "s.p.thickness: must be positive"},
      {R"({"type":"image","path":"a.svg"})", "s.p.size: missing"},
  };
  for (const auto& c : cases) {
    try {
      ParseString(head + c.shape + "}}}", "shape.json");
      ADD_FAILURE() << c.shape << ": loaded without error";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.shape << ": got \"" << e.what() << "\"";
    }
  }
}

// Goes through LoadSkeletonData instead of parsing a string: a file that cannot be found must
// raise the same ContentError type as bad content, with the requested path in its text.
TEST(SkeletonLoader, MissingFileNamesThePath) {
  try {
    LoadSkeletonData("figures/no_such_rig.json");
    FAIL() << "loaded a missing file";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("figures/no_such_rig.json"), std::string::npos);
  }
}

}  // namespace
}  // namespace tellomi
