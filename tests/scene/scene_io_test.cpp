/*
 * Tests loading, cloning and dumping of scenes against JSON text held in the code. The test
 * components list their fields in Fields under the names the JSON uses, with links, lists, nested
 * structs and value ranges among them. A helper loads text from memory under a fixed file name, so
 * that error messages can be compared word for word. Good documents are checked value by value,
 * while the error tests also check that a failed load leaves the scene empty.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/content/content_error.h"
#include "platform/content/scene_io.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi {
namespace {

// A plain struct, not a component: its Fields method lets it be an element of a list, and an error
// in it carries the index, as in "stops[0].at".
struct Stop {
  float at = 0;
  std::string label;
  void Fields(FieldVisitor& v) {
    v("at", at);
    v("label", label);
  }
};

class Linker : public Component {
 public:
  int count = 0;
  float speed = 1;
  Color tint;
  GameObject* target = nullptr;
  // Written in JSON as the path of an object, but resolved to the Linker component on that object.
  Linker* peer = nullptr;
  std::vector<Stop> stops;
  std::vector<GameObject*> many;
  // Captured in Awake, because a look at target after loading could not tell whether the link was
  // there in time.
  bool awokeWithTarget = false;
  void Awake() override { awokeWithTarget = target != nullptr; }
  // A key in the document that is not visited here is an error, as the misspelt 'sped' shows
  // below.
  void Fields(FieldVisitor& v) override {
    v("count", count);
    v("speed", speed);
    v("tint", tint);
    v("target", target);
    v("peer", peer);
    v("stops", stops);
    v("many", many);
  }
};
// Makes the type name known to the loader; a name that is not registered fails as an unknown
// component type.
TELLOMI_REGISTER_COMPONENT(Linker);

class Ranged : public Component {
 public:
  float radius = 1;
  Vec2 extent{1, 1};
  std::vector<float> weights;
  // The range holds for both parts of a vector, so an extent of [1, -2] fails on its second
  // number. weights has no range of its own and falls under the general limit of 1e6 either way.
  void Fields(FieldVisitor& v) override {
    v("radius", radius, kNonNegativeRange);
    v("extent", extent, kNonNegativeRange);
    v("weights", weights);
  }
};
TELLOMI_REGISTER_COMPONENT(Ranged);

// The text comes from the stream; "test.json" serves as the label that error messages begin with.
std::vector<GameObject*> Load(Scene& scene, const std::string& text) {
  std::istringstream in(text);
  return LoadSceneFromStream(scene, in, "test.json");
}

// Covers links in both directions. "Root/B" names an object of the document itself, which may
// appear later than the link to it. "/Outside" names one that the document does not contain, so a
// test must create Outside before it loads this text. B is inactive, which lets the tests see what
// waits for activation.
const char* kGood = R"({
  "format": "tellomi-scene", "version": 1,
  "objects": [
    {"name": "Root", "position": [1, 2], "children": [
      {"name": "A", "components": [
        {"type": "Linker", "count": 3, "speed": 2.5, "tint": "#FF000080", "target": "Root/B",
         "peer": "Root/B", "stops": [{"at": 1, "label": "x"}], "many": ["Root", "/Outside"]}]},
      {"name": "B", "active": false, "tag": "Saw",
       "components": [{"type": "Linker", "target": "/Outside"}]}
    ]}
  ]
})";

TEST(SceneIo, LoadsFieldsLinksAndFlags) {
  Scene scene;
  GameObject* outside = scene.CreateObject("Outside");
  auto tops = Load(scene, kGood);
  // Load returns just the top-level objects: Root is the one here, and A and B hang below it.
  ASSERT_EQ(tops.size(), 1u);
  GameObject* a = scene.FindPath("Root/A");
  GameObject* b = scene.FindPath("Root/B");
  ASSERT_TRUE(a && b);
  auto* la = a->GetComponent<Linker>();
  EXPECT_EQ(la->count, 3);
  EXPECT_FLOAT_EQ(la->speed, 2.5f);
  // The last two digits of the colour are alpha: hexadecimal 80 is 128, so alpha is 128 / 255,
  // about 0.502.
  EXPECT_NEAR(la->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(la->target, b);
  EXPECT_EQ(la->peer, b->GetComponent<Linker>());
  ASSERT_EQ(la->stops.size(), 1u);
  EXPECT_EQ(la->stops[0].label, "x");
  EXPECT_EQ(la->many, (std::vector<GameObject*>{tops[0], outside}));
  EXPECT_TRUE(la->awokeWithTarget) << "links resolve before the first hook";
  EXPECT_FALSE(b->ActiveSelf());
  EXPECT_EQ(b->Tag(), "Saw");
  // B has a target too, so false here means that Awake has not run, not that the link is missing.
  EXPECT_FALSE(b->GetComponent<Linker>()->awokeWithTarget) << "inactive objects wait to wake";
  EXPECT_EQ(tops[0]->GetTransform().Position2D(), Vec2(1, 2));
}

TEST(SceneIo, ErrorsNameFileObjectAndField) {
  struct Case {
    const char* objects;
    const char* expected;
  };
  // The expected texts are whole messages. The object's path grows with nesting, as in "A/B", and
  // a name that is not a string counts as no name at all.
  const Case cases[] = {
      {R"([{"name": "A", "components": [{"type": "Nope"}]}])", "test.json: A: Nope: unknown component type"},
      {R"([{"name": "A", "components": [{"type": "Linker", "count": "x"}]}])",
       "test.json: A: Linker: count: expected an integer"},
      {R"([{"name": "A", "components": [{"type": "Linker", "target": "A/Missing"}]}])",
       "test.json: A: Linker: target: no object at 'A/Missing'"},
      {R"([{"name": "A", "components": [{"type": "Linker", "sped": 1}]}])",
       "test.json: A: Linker: unknown field 'sped'"},
      {R"([{"name": "A", "children": [{"name": "B", "position": "up"}]}])",
       "test.json: A/B: position: expected a vector"},
      {R"([{"name": "A", "components": [{"type": "Linker", "stops": [{"at": true}]}]}])",
       "test.json: A: Linker: stops[0].at: expected a number"},
      {R"([{"name": "A", "components": [{"type": "Linker", "tint": "#12"}]}])",
       "test.json: A: Linker: tint: colour must be #RRGGBB or #RRGGBBAA"},
      {R"([{"nam": "A"}])", "test.json: object without a name"},
      {R"([{"name": ["A"]}])", "test.json: object without a name"},
  };
  for (const Case& c : cases) {
    Scene scene;
    std::string doc = std::string(R"({"format": "tellomi-scene", "version": 1, "objects": )") +
                      c.objects + "}";
    try {
      Load(scene, doc);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.objects;
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
    EXPECT_TRUE(scene.RootObjects().empty()) << "a failed load leaves nothing behind";
  }
}

// The error a document with these objects gives; empty when it loads.
std::string LoadError(const std::string& objects) {
  Scene scene;
  try {
    Load(scene, R"({"format": "tellomi-scene", "version": 1, "objects": )" + objects + "}");
  } catch (const ContentError& e) {
    EXPECT_TRUE(scene.RootObjects().empty()) << "a failed load leaves nothing behind";
    return e.what();
  }
  return {};
}

TEST(SceneIo, NumbersOutsideTheirRangeNameTheField) {
  struct Case {
    const char* objects;
    const char* expected;
  };
  const std::string far = "out of range (at most 1e6 either way)";
  // Some numbers would pass for good ones if they were cut down to 32 bits: 4294967297 is 2^32 + 1
  // and would become 1, and 4294967304 would become 8. -2147483649 is one below the lowest 32-bit
  // integer, which itself must load, as the last check shows.
  const Case cases[] = {
      {R"([{"name": "A", "position": [2147483648, 0]}])", "test.json: A: position: "},
      {R"([{"name": "A", "scale": -1e39}])", "test.json: A: scale: "},
      {R"([{"name": "A", "rotation": [0, 0, 1e7]}])", "test.json: A: rotation: "},
      {R"([{"name": "A", "components": [{"type": "Linker", "speed": 2.3e29}]}])",
       "test.json: A: Linker: speed: "},
      {R"([{"name": "A", "components": [{"type": "Ranged", "weights": [1, 3.4e38]}]}])",
       "test.json: A: Ranged: weights[1]: "},
      {R"([{"name": "A", "components": [{"type": "Linker", "stops": [{"at": -1e300}]}]}])",
       "test.json: A: Linker: stops[0].at: "},
      {R"([{"name": "A", "components": [{"type": "Linker", "count": 4294967297}]}])",
       "test.json: A: Linker: count: out of range (32-bit integer)"},
      {R"([{"name": "A", "components": [{"type": "Linker", "count": -2147483649}]}])",
       "test.json: A: Linker: count: out of range (32-bit integer)"},
      {R"([{"name": "A", "layer": 4294967304}])", "test.json: A: layer: out of range (32-bit integer)"},
      {R"([{"name": "A", "components": [{"type": "Ranged", "radius": -0.5}]}])",
       "test.json: A: Ranged: radius: must be from 0 to 1000000"},
      {R"([{"name": "A", "components": [{"type": "Ranged", "extent": [1, -2]}]}])",
       "test.json: A: Ranged: extent: must be from 0 to 1000000"},
      {R"([{"name": "A", "components": [{"type": "CircleCollider2D", "density": -1}]}])",
       "test.json: A: CircleCollider2D: density: must be from 0 to 1000000"},
      {R"([{"name": "A", "components": [{"type": "Rigidbody2D", "angularDrag": -1}]}])",
       "test.json: A: Rigidbody2D: angularDrag: must be from 0 to 1000000"},
  };
  for (const Case& c : cases) {
    std::string want = c.expected;
    // A trailing space marks a case that ends in the general limit's text: "test.json: A: scale: "
    // gets it appended, while entries with their own wording stay as they are.
    if (want.back() == ' ') want += far;
    EXPECT_EQ(LoadError(c.objects), want) << c.objects;
  }
  // Values inside their range, and defaults, load.
  EXPECT_EQ(LoadError(R"([{"name": "A", "position": [-1e6, 1e6], "components": [
                          {"type": "Ranged", "radius": 0, "extent": [0, 1e6]},
                          {"type": "Linker", "count": -2147483648}]}])"),
            "");
}

TEST(SceneIo, NumberTooLargeForTheParserNamesTheFile) {
  // 1e400 does not fit in a double, so the JSON parser refuses it before there is an object or
  // field to name. The test therefore asks only for the file name and the number.
  std::string error = LoadError(R"([{"name": "A", "position": [1e400, 0]}])");
  // With position 0, rfind can match only at the start of the text, which makes this a prefix
  // check.
  EXPECT_EQ(error.rfind("test.json: ", 0), 0u) << error;
  EXPECT_NE(error.find("1e400"), std::string::npos) << error;
}

TEST(SceneIo, DeepNestingIsAnErrorNotAStackOverflow) {
  // Wraps depth objects around one leaf, so a depth of 63 gives 64 levels, the most that the error
  // message below allows.
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "n", "children": [)";
    s += R"({"name": "leaf"})";
    for (int i = 0; i < depth; ++i) s += "]}";
    return "[" + s + "]";
  };
  EXPECT_EQ(LoadError(nested(63)), "");
  // Deep enough that a loader which recursed without a limit would risk running out of stack.
  std::string error = LoadError(nested(12000));
  EXPECT_NE(error.find("children nest deeper than 64 levels"), std::string::npos) << error.substr(0, 200);
}

TEST(SceneIo, CloneKeepsValuesAFileCouldNotHold) {
  // Clones copy what the game holds: a value grown at run time is no load error.
  Scene scene;
  auto tops = Load(scene, R"({"format": "tellomi-scene", "version": 1, "objects": [
                               {"name": "A", "components": [{"type": "Ranged"}]}]})");
  auto* r = tops[0]->GetComponent<Ranged>();
  // A document could hold neither value: radius may not go below 0, and 5e7 lies beyond the
  // general limit of 1e6.
  r->radius = -3;
  r->weights = {5e7f};
  GameObject* copy = CloneObject(tops[0], nullptr, "Copy");
  EXPECT_EQ(copy->GetComponent<Ranged>()->radius, -3);
  EXPECT_EQ(copy->GetComponent<Ranged>()->weights, std::vector<float>{5e7f});
}

TEST(SceneIo, RejectsBadHeaderAndSyntax) {
  // Beside broken syntax and wrong header values, a missing object list is an error too. Version
  // 4294967297 would become 1 if cut down to 32 bits and so pass as valid.
  const char* docs[] = {
      "{",
      R"({"format": "other", "version": 1, "objects": []})",
      R"({"format": "tellomi-scene", "version": 99, "objects": []})",
      R"({"format": "tellomi-scene", "version": 1})",
      R"({"format": "tellomi-scene", "version": 4294967297, "objects": []})",
      R"({"format": 5, "version": 1, "objects": []})",
  };
  for (const char* d : docs) {
    Scene scene;
    EXPECT_THROW(Load(scene, d), ContentError) << d;
  }
}

TEST(SceneIo, CloneRemapsInsideLinksAndKeepsOutsideOnes) {
  Scene scene;
  GameObject* outside = scene.CreateObject("Outside");
  auto tops = Load(scene, kGood);
  // Links within the copied tree must lead to the copies: A's target becomes the new B, and "Root"
  // in many becomes the copy itself, even under its new name. Outside is not part of the tree, so
  // links to it keep pointing at the same object.
  GameObject* copy = CloneObject(tops[0], nullptr, "Copy");
  ASSERT_NE(copy, tops[0]);
  EXPECT_EQ(copy->Name(), "Copy");
  auto* ca = copy->Find("A")->GetComponent<Linker>();
  GameObject* cb = copy->Find("B");
  EXPECT_EQ(ca->target, cb);
  EXPECT_EQ(ca->peer, cb->GetComponent<Linker>());
  EXPECT_EQ(ca->many, (std::vector<GameObject*>{copy, outside}));
  EXPECT_EQ(cb->GetComponent<Linker>()->target, outside);
  EXPECT_FALSE(cb->ActiveSelf());
  EXPECT_EQ(ca->stops[0].label, "x");
  // The copy is independent of its source.
  ca->count = 99;
  EXPECT_EQ(tops[0]->Find("A")->GetComponent<Linker>()->count, 3);
}

TEST(SceneIo, DumpRoundTripsThroughTheLoader) {
  Scene scene;
  scene.CreateObject("Outside");
  Load(scene, kGood);
  // The dump holds Outside as well as Root, so the second scene can resolve "/Outside" without an
  // object made by hand. Comparing the two dumps covers what a dump writes and nothing that it
  // leaves out.
  nlohmann::json dump = DumpScene(scene);
  Scene again;
  std::istringstream in(dump.dump());
  LoadSceneFromStream(again, in, "dump.json");
  EXPECT_EQ(DumpScene(again), dump);
}

}  // namespace
}  // namespace tellomi
