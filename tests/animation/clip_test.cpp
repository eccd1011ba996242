/*
 * Checks animation clips at three levels: curves written onto objects through a binding, events
 * picked out of a span of time, and clip files parsed or refused. The binding tests build a small
 * object tree, bind one clip to its root and apply chosen times directly, with no animator or
 * frame loop involved. The event tests pass time windows to a callback and count its calls. The
 * loader tests compare default values and complete error messages.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "anim_probe.h"
#include "platform/animation/clip_binding.h"
#include "platform/content/content_error.h"
#include "platform/core/log.h"
#include "platform/scene/scene.h"

namespace tellomi {
namespace {

using test::AnimProbe;
using test::ClipFrom;

// One curve for each kind of target, with paths relative to the bound object: an empty path is
// that object itself. Numbers and colours blend between keys, while bools and text keep a key's
// value until the next one.
const char* kPanelClip = R"({
  "format": "tellomi-clip", "version": 1, "name": "Open", "length": 1,
  "curves": [
    {"path": "", "property": "scale.x", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 2}]},
    {"path": "", "property": "AnimProbe.value",
     "keys": [{"time": 0, "value": 0, "interp": "inQuad"}, {"time": 1, "value": 1}]},
    {"path": "", "property": "AnimProbe.tint",
     "keys": [{"time": 0, "value": "#000000FF"}, {"time": 1, "value": "#FFFFFF00"}]},
    {"path": "", "property": "AnimProbe.count",
     "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 10}]},
    {"path": "", "property": "AnimProbe.on",
     "keys": [{"time": 0, "value": false}, {"time": 0.5, "value": true}]},
    {"path": "", "property": "AnimProbe.sprite",
     "keys": [{"time": 0, "value": "ui/a.png"}, {"time": 0.75, "value": "ui/b.png"}]},
    {"path": "", "property": "AnimProbe.offset.y", "interp": "constant",
     "keys": [{"time": 0, "value": 3}, {"time": 0.5, "value": 4}]},
    {"path": "Panel/Title", "property": "AnimProbe.tint.a",
     "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]},
    {"path": "Panel/Title", "property": "position.y",
     "keys": [{"time": 0, "value": -1}, {"time": 1, "value": 1}]},
    {"path": "Panel", "property": "active",
     "keys": [{"time": 0, "value": false}, {"time": 0.25, "value": true}]}
  ]
})";

// Builds Root, Panel and Title nested in that order, to match the path "Panel/Title" in the clip.
// Root and Title each carry a probe, so a curve applied to the wrong path shows up in the other
// probe's fields.
class ClipBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = scene.CreateObject("Root");
    panel = scene.CreateObject("Panel", root);
    title = scene.CreateObject("Title", panel);
    self = root->AddComponent<AnimProbe>();
    child = title->AddComponent<AnimProbe>();
    // Starts the child as opaque red, so the test can tell that a curve on alpha alone leaves the
    // red channel at 1.
    child->tint = Color(1, 0, 0, 1);
    binding.Bind(root, ClipFrom(kPanelClip));
  }
  Scene scene;
  GameObject* root = nullptr;
  GameObject* panel = nullptr;
  GameObject* title = nullptr;
  AnimProbe* self = nullptr;
  AnimProbe* child = nullptr;
  ClipBinding binding;
};

TEST_F(ClipBindingTest, CurvesDriveTransformFlagsAndEveryFieldKind) {
  struct Case {
    float time;
    float scaleX, value;
    Color tint;
    int count;
    bool on;
    const char* sprite;
    float offsetY, childAlpha, titleY;
    bool panelActive;
  };
  // At 0.25 the eased value is 0.25 * 0.25 = 0.0625, the count is 2.5 rounded to 3, and the
  // title's y is -1 + 2 * 0.25 = -0.5. A step takes effect exactly at its key: `on` is true at 0.5
  // and the panel is active at 0.25. In the first row the panel is inactive, yet the alpha and
  // position of its child are still expected to be written.
  const Case cases[] = {
      {0.0f, 0, 0, Color(0, 0, 0, 1), 0, false, "ui/a.png", 3, 0, -1, false},
      {0.25f, 0.5f, 0.0625f, Color(0.25f, 0.25f, 0.25f, 0.75f), 3, false, "ui/a.png", 3, 0.25f,
       -0.5f, true},
      {0.5f, 1, 0.25f, Color(0.5f, 0.5f, 0.5f, 0.5f), 5, true, "ui/a.png", 4, 0.5f, 0, true},
      {1.0f, 2, 1, Color(1, 1, 1, 0), 10, true, "ui/b.png", 4, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    // Times are applied directly, so each row depends on its own time and not on a frame step.
    binding.Apply(c.time);
    EXPECT_FLOAT_EQ(root->GetTransform().LocalScale().x, c.scaleX);
    EXPECT_FLOAT_EQ(self->value, c.value) << "eased key";
    EXPECT_NEAR(self->tint.r, c.tint.r, 1e-5);
    EXPECT_NEAR(self->tint.a, c.tint.a, 1e-5);
    EXPECT_EQ(self->count, c.count) << "ints round";
    EXPECT_EQ(self->on, c.on) << "bools step";
    EXPECT_EQ(self->sprite, c.sprite) << "text steps";
    EXPECT_FLOAT_EQ(self->offset.y, c.offsetY) << "constant keys hold";
    EXPECT_FLOAT_EQ(self->offset.x, 0) << "other channel untouched";
    EXPECT_FLOAT_EQ(child->tint.a, c.childAlpha);
    EXPECT_FLOAT_EQ(child->tint.r, 1) << "alpha curve leaves the colour";
    EXPECT_FLOAT_EQ(title->GetTransform().LocalPosition().y, c.titleY);
    EXPECT_EQ(panel->ActiveSelf(), c.panelActive);
  }
}

TEST_F(ClipBindingTest, ReplacedChildIsFoundAgainNotWrittenThroughStalePointer) {
  binding.Apply(0.5f);
  // Destroying alone is not enough here: the commit is what frees the object, and only then would
  // a pointer kept by the binding be stale.
  scene.Destroy(title);
  scene.Commit();
  // Nothing exists at "Panel/Title" now, so its curves have no target and must be passed over
  // while the others still apply.
  binding.Apply(0.75f);  // ASan catches a write through the freed child
  // Same name under the same parent, so the path leads to the new object. The binding has to find
  // it without a second call to Bind.
  GameObject* again = scene.CreateObject("Title", panel);
  auto* fresh = again->AddComponent<AnimProbe>();
  binding.Apply(1.0f);
  EXPECT_FLOAT_EQ(fresh->tint.a, 1);
  EXPECT_FLOAT_EQ(again->GetTransform().LocalPosition().y, 1);
}

TEST(ClipEvents, EndEventFiresOncePerPlayEvenWhenAFrameJumpsPastIt) {
  auto clip = ClipFrom(R"({"format": "tellomi-clip", "version": 1, "length": 0.5,
    "events": [{"time": 0, "method": "Start"}, {"time": 0.5, "method": "End"}]})");
  std::vector<std::string> fired;
  // Returning true asks for the next event; false would end the walk.
  auto record = [&](const ClipEvent& e) {
    fired.push_back(e.method);
    return true;
  };
  // The flag marks the first window of a play, which includes its own start. That is how Start at
  // time 0 fires; without it a window begins just after its start time.
  ForEachEventIn(*clip, 0, 3.0, true, record);  // one long first frame
  // Both later windows begin past the 0.5 s end of a clip that does not loop, so neither may fire
  // End again.
  ForEachEventIn(*clip, 3.0, 6.0, false, record);
  ForEachEventIn(*clip, 6.0, 6.5, false, record);
  EXPECT_EQ(fired, (std::vector<std::string>{"Start", "End"}));
}

TEST(ClipEvents, LoopingClipFiresEachLapOnceAndStopsWhenAsked) {
  auto clip = ClipFrom(R"({"format": "tellomi-clip", "version": 1, "length": 1, "loop": true,
    "events": [{"time": 0.5, "method": "Mid"}, {"time": 1, "method": "End"}]})");
  int mid = 0, end = 0;
  auto count = [&](const ClipEvent& e) {
    (e.method == "Mid" ? mid : end)++;
    return true;
  };
  // This window yields Mid at 0.5 and End at 1.0. The next one starts at 1.0 without including it,
  // and yields Mid at 1.5, End at 2.0 and Mid at 2.5. Together that makes three and two, with the
  // shared boundary counted once.
  ForEachEventIn(*clip, 0, 1.0, true, count);
  ForEachEventIn(*clip, 1.0, 2.5, false, count);
  EXPECT_EQ(mid, 3);
  EXPECT_EQ(end, 2);
  int calls = 0;
  // Five laps hold ten events. The callback returns true for the first and false for the second,
  // so the walk must end after two calls.
  ForEachEventIn(*clip, 0, 5, true, [&](const ClipEvent&) { return ++calls < 2; });
  EXPECT_EQ(calls, 2) << "stops at the first false";
}

TEST(ClipLoader, ListFileAndLookupByName) {
  std::istringstream in(R"({"format": "tellomi-animations", "version": 1, "clips": [
    {"name": "A", "curves": [{"property": "scale.y", "keys": [{"time": 0.4, "value": 1}]}]},
    {"name": "B", "loop": true, "length": 2}]})");
  auto clips = ParseClips(in, "ui.json");
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_FLOAT_EQ(clips[0]->length, 0.4f) << "length defaults to the last key";
  EXPECT_TRUE(clips[1]->loop);
  // A looping clip wraps: 4.5 s in a 2 s clip is two full laps plus 0.5. The clip that does not
  // loop holds at its end instead, so the same 4.5 gives 0.4.
  EXPECT_FLOAT_EQ(clips[1]->ClipTime(4.5f), 0.5f);
  EXPECT_FLOAT_EQ(clips[0]->ClipTime(4.5f), 0.4f);
}

TEST(ClipLoader, ErrorsNameFileAndField) {
  struct Case {
    const char* doc;
    const char* expected;
  };
  // The first key settles what kind of value a curve holds, so after a number "big" is refused,
  // and after a colour 3 is refused. The misspelt "lenght" is deliberate: an unknown field is an
  // error and is not skipped. A null expected text marks the case of broken JSON.
  const Case cases[] = {
      {R"({"format": "tellomi-scene", "version": 1})",
       "clip.json: format: must be \"tellomi-clip\" or \"tellomi-animations\""},
      {R"({"format": "tellomi-clip"})", "clip.json: version: missing version"},
      {R"({"format": "tellomi-clip", "version": 2})",
       "clip.json: version: version 2 is newer than this game reads (1)"},
      {R"({"format": "tellomi-clip", "version": 1, "lenght": 1})",
       "clip.json: unknown field 'lenght'"},
      {R"({"format": "tellomi-clip", "version": 1, "curves": [
         {"property": "rotation.x", "keys": [{"time": 0, "value": 1}]}]})",
       "clip.json: curves[0].property: 'rotation.x' is not position.x|y|z, rotation.z, "
       "scale.x|y, active or Type.field[.x|y|z|r|g|b|a]"},
      {R"({"format": "tellomi-clip", "version": 1, "curves": [
         {"property": "scale.x",
          "keys": [{"time": 0, "value": 1}, {"time": 1, "value": "big"}]}]})",
       "clip.json: curves[0].keys[1].value: expected a number"},
      {R"({"format": "tellomi-clip", "version": 1, "curves": [
         {"property": "Image.color", "keys": [{"time": 0, "value": "#FFFFFF"},
                                              {"time": 1, "value": 3}]}]})",
       "clip.json: curves[0].keys[1].value: expected a colour"},
      {R"({"format": "tellomi-clip", "version": 1, "curves": [
         {"property": "Image.color.a", "keys": [{"time": 0, "value": "#FFFFFF"}]}]})",
       "clip.json: curves[0]: colour values need a whole component field"},
      {R"({"format": "tellomi-clip", "version": 1, "curves": [
         {"property": "scale.x", "keys": [{"time": 0, "value": 1, "interp": "wobbly"}]}]})",
       "clip.json: curves[0].keys[0].interp: unknown interpolation 'wobbly'"},
      {R"({"format": "tellomi-clip", "version": 1,
          "curves": [{"property": "scale.x", "keys": []}]})",
       "clip.json: curves[0].keys: expected a list of keys"},
      {R"({"format": "tellomi-clip", "version": 1, "length": 1,
         "events": [{"time": 2, "method": "Sfx"}]})",
       "clip.json: events: 'Sfx' at 2 is after the end of the clip (1)"},
      {R"({"format": "tellomi-clip", "version": 1, "events": [{"time": 0}]})",
       "clip.json: events[0]: missing method"},
      {R"({"format": "tellomi-animations", "version": 1, "clips": [{"length": 1}]})",
       "clip.json: clips[0].name: a clip in a list needs a name"},
      {R"({"format": "tellomi-clip", "version": 1,)", nullptr},
  };
  for (const Case& c : cases) {
    try {
      test::ClipFrom(c.doc);
      ADD_FAILURE() << "no error for " << c.doc;
    } catch (const ContentError& e) {
      // For broken JSON only the start of the message is compared, since what follows is the
      // detail of the parse error. A reverse search limited to position 0 returns 0 exactly when
      // the text begins with that prefix.
      if (c.expected)
        EXPECT_EQ(std::string(e.what()), c.expected);
      else
        EXPECT_EQ(std::string(e.what()).rfind("clip.json: not valid JSON", 0), 0u) << e.what();
    }
  }
}

// Neither path exists, and adding "#Open" to name a clip in the file must not change the kind of
// error: callers can catch the same exception type for both forms.
TEST(ClipLoader, MissingFilesAndClipNamesAreContentErrors) {
  EXPECT_THROW(LoadClip("no/such/clip.json"), ContentError);
  EXPECT_THROW(LoadClip("no/such/clip.json#Open"), ContentError);
}

}  // namespace
}  // namespace tellomi
