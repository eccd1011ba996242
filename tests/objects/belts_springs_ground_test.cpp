// Conveyor belts, the spring's coil and pad, coloured pieces and ground drawn from its outline.
#include <string>

#include "objects/ground.h"
#include "objects/mechanism.h"
#include "objects_fixture.h"
#include "platform/graphics/renderers.h"

namespace tellomi::test {
namespace {

// A crate dropped on a belt is carried along the belt's top at the belt's speed; a belt
// mirrored by its scale runs the other way.
TEST_F(ObjectsTest, ABeltCarriesWhatRestsOnItAtItsSpeed) {
  struct Case {
    const char* name;
    float speed;
    float scaleX;
    const char* rider;
    float expected;  // the rider's x speed once carried
  };
  const std::string crate = R"({"type": "BoxCollider2D", "size": [0.4, 0.4], "friction": 1})";
  const std::string ball = R"({"type": "CircleCollider2D", "radius": 0.2, "friction": 1})";
  // The mirrored case keeps a speed of 2 but expects -2, since the sign of the belt's x scale
  // turns the direction round.
  const Case cases[] = {{"right", 2, 1, "crate", 2},
                        {"left", -1.5f, 1, "crate", -1.5f},
                        {"mirrored", 2, -1, "crate", -2},
                        {"still", 0, 1, "crate", 0}};
  // Each case builds its own scene from text, so speed and scale are in place at load and no body
  // is left over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene fresh;
    fresh.AddDefaultSystems();
    std::istringstream in(
        std::string(R"({"format": "tellomi-scene", "version": 1, "objects": [
        {"name": "Belt", "tag": "Ground", "scale": [)") +
        std::to_string(c.scaleX) + R"(, 1], "components": [
           {"type": "BoxCollider2D", "size": [8, 0.3], "friction": 1, "surfaceSpeed": )" +
        std::to_string(c.speed) + R"(}, {"type": "Conveyor"}]},
        {"name": "Rider", "position": [0, 0.5], "components": [
           {"type": "Rigidbody2D"}, )" +
        (std::string(c.rider) == "crate" ? crate : ball) + "]}]}");
    LoadSceneFromStream(fresh, in, "belt.json");
    // One second of simulation. The belt's top is at 0.15 and the crate's half height is 0.2, so
    // from 0.5 it falls only 0.15 before it is carried.
    for (int i = 0; i < 60; ++i) fresh.RunFrame(1.0 / 60);
    auto* body = fresh.RootObjects()[1]->GetComponent<Rigidbody2D>();
    EXPECT_NEAR(c.expected, body->velocity().x, 0.1f);
    EXPECT_NEAR(0, body->velocity().y, 0.1f) << "it rests on the belt";
    // For a speed of 2 this expects x near 1.7, give or take 0.25; the missing 0.3 is the time
    // spent falling and speeding up. The tolerance uses the absolute value so it stays positive
    // for belts running left.
    EXPECT_NEAR(c.expected * 0.85f, body->position().x, std::fabs(c.expected) * 0.1f + 0.05f)
        << "up to speed within a few steps";
  }
}

// A ball spins up as it rides, so it travels at about a third of the belt's speed.
TEST_F(ObjectsTest, TheBeltTemplateCarriesABallTowardsItsRightEnd) {
  Load(R"({"name": "Belt", "template": "templates/conveyor.json"},
          {"name": "Ball", "template": "templates/ball.json", "position": [-0.6, 0.4]})");
  Seconds(1);
  EXPECT_GT(Pos("Ball").x, 0);
  // Positive means anticlockwise, which is how a ball turns when the belt pulls its underside to
  // the right.
  EXPECT_GT(Get<Rigidbody2D>("Ball").angularVelocity(), 100) << "its bottom dragged along";
  Seconds(2);
  EXPECT_LT(Pos("Ball").y, -0.5f) << "dropped off the right end";
}

// The coil's height follows the pad's local height: 1.5 gives 0.9, the bottom 0.2.
TEST_F(ObjectsTest, TheCoilStretchesToThePadOnTopOfIt) {
  Load(R"({"name": "Spring", "components": [
             {"type": "SpringCompress", "spring": "Spring/Coil", "ground": "Spring/Pad"}],
           "children": [{"name": "Coil"}, {"name": "Pad"}]})");
  struct Case {
    float padY, scaleY;
  };
  // The middle case shows the line is straight: 0.75 is half of 1.5, so the scale is 0.5 * 0.7 +
  // 0.2 = 0.55.
  for (const Case& c : {Case{1.5f, 0.9f}, Case{0, 0.2f}, Case{0.75f, 0.55f}}) {
    SCOPED_TRACE(c.padY);
    // The pad is moved sideways too, and the coil must react to its height alone.
    Obj("Spring/Pad").GetTransform().SetLocalPosition({0.4f, c.padY, 0});
    Frames(1);
    const Vec3 s = Obj("Spring/Coil").GetTransform().LocalScale();
    EXPECT_NEAR(c.scaleY, s.y, 1e-4f);
    // The width stays at 0.3 at each pad height; only y stretches.
    EXPECT_NEAR(0.3f, s.x, 1e-6f);
    EXPECT_NEAR(c.padY / 1.5f, Get<SpringCompress>("Spring").percent, 1e-4f);
  }
}

// The pad latches on anything but a box, once; the template throws a ball back up.
TEST_F(ObjectsTest, TheSpringPadLatchesOnAnythingButABoxAndThrows) {
  // Both tags expect a throw. Only the latch differs, so isActive must not be taken as the sign
  // that something was launched.
  for (const char* tag : {"Box", "Ball"}) {
    SCOPED_TRACE(tag);
    Scene fresh;
    fresh.AddDefaultSystems();
    std::istringstream in(std::string(R"({"format": "tellomi-scene", "version": 1, "objects": [
        {"name": "Spring", "template": "templates/spring.json"},
        {"name": "Thing", "tag": ")") + tag + R"(", "position": [0, 2], "components": [
           {"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.2}]}]})");
    LoadSceneFromStream(fresh, in, "spring.json");
    bool thrown = false;
    for (int i = 0; i < 90; ++i) {
      fresh.RunFrame(1.0 / 60);
      // The upward speed lasts only a few frames, so it is gathered over the whole 1.5 s instead
      // of being read at the end.
      thrown |= fresh.RootObjects()[1]->GetComponent<Rigidbody2D>()->velocity().y > 2;
    }
    auto* pad = fresh.RootObjects()[0]->Find("Pad")->GetComponent<SpringGround>();
    // The latch is read after the run, so it must still be set once the ball has left the pad.
    EXPECT_EQ(std::string(tag) != "Box", pad->isActive);
    EXPECT_TRUE(thrown);
    // The coil was drawn at the pad's height from the first frame.
    EXPECT_NEAR(0.75f / 1.5f * 0.7f + 0.2f,
                fresh.RootObjects()[0]->Find("Coil")->GetTransform().LocalScale().y, 1e-4f);
  }
}

TEST_F(ObjectsTest, AColourOtherThanBrownMakesASquarePieceGround) {
  struct Case {
    int color;
    bool circle;
    const char* tag;
    uint32_t fill;
  };
  // The list has six colours. Index 0 is the brown that stays untagged, 5 is the last valid entry,
  // and 9 lies past the end and must leave the piece white and untagged. The circle takes its
  // colour but never the Ground tag.
  const Case cases[] = {{0, false, "Untagged", 0x804020}, {1, false, "Ground", 0x2040C0},
                        {1, true, "Untagged", 0x2040C0},  {5, false, "Ground", 0xFF8000},
                        {9, false, "Untagged", 0xFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    Scene fresh;
    fresh.AddDefaultSystems();
    std::istringstream in(std::string(R"({"format": "tellomi-scene", "version": 1, "objects": [
        {"name": "Piece", "components": [{"type": "SpriteRenderer"},
           {"type": "ColorObjectController", "isCircle": )") +
                          (c.circle ? "true" : "false") + R"(, "color": )" +
                          std::to_string(c.color) + R"(, "listColor": ["#804020", "#2040C0",
           "#FF80C0", "#20C040", "#FFE000", "#FF8000"]}]}]})");
    LoadSceneFromStream(fresh, in, "colour.json");
    // One frame runs before the checks so that the controller has had its chance to set the tag
    // and the colour.
    fresh.RunFrame(1.0 / 60);
    GameObject* piece = fresh.RootObjects()[0];
    EXPECT_EQ(c.tag, piece->Tag());
    EXPECT_EQ(Color::Hex(c.fill), piece->GetComponent<SpriteRenderer>()->color);
  }
}

// Without a sprite the collider's outline becomes a tiled mesh in the ground's own units; with
// one the sprite is only tinted.
TEST_F(ObjectsTest, GroundIsDrawnFromItsColliderOutline) {
  // In local units the box spans x 0 to 1 and y -0.25 to 0.25. In world units it would span x 3 to
  // 5 and y 0.75 to 1.25, so the position and scale here expose a mix-up of the two.
  Load(R"({"name": "Hill", "position": [3, 1], "scale": [2, 1], "components": [
             {"type": "BoxCollider2D", "size": [1, 0.5], "offset": [0.5, 0]},
             {"type": "Ground", "material": "tile.svg", "materialScale": [2, 1],
              "materialOffset": [0.5, 0], "materialColor": "#80FF80"}]},
          {"name": "Tinted", "components": [{"type": "SpriteRenderer"},
             {"type": "BoxCollider2D"}, {"type": "Ground", "materialColor": "#FF0000"}]},
          {"name": "Ramp", "template": "templates/ground.json"})");
  Frames(1);
  const auto& outline = Get<Ground>("Hill").GetPolygon();
  // An assertion, because the range checks below say nothing useful about an outline with the
  // wrong number of corners.
  ASSERT_EQ(4u, outline.size());
  // The starting values lie outside the expected range on the opposite sides, so the first corner
  // replaces both.
  float lo = 10, hi = -10;
  for (Vec2 p : outline) {
    lo = std::min(lo, p.x);
    hi = std::max(hi, p.x);
    EXPECT_NEAR(0.25f, std::fabs(p.y), 1e-4f) << "local, not world";
  }
  EXPECT_NEAR(0, lo, 1e-4f);
  EXPECT_NEAR(1, hi, 1e-4f);
  auto& mesh = Get<MeshRenderer2D>("Hill");
  EXPECT_EQ("tile.svg", mesh.texture);
  EXPECT_EQ(LineTextureMode::Tile, mesh.textureMode);
  EXPECT_EQ((Vec2{2, 1}), mesh.textureScale);
  EXPECT_EQ((Vec2{0.5f, 0}), mesh.textureOffset);
  // The mesh must hold the same corners as GetPolygon, in the same order.
  EXPECT_EQ(outline, mesh.outline);
  // With a SpriteRenderer present no mesh may be added, or the piece would be drawn twice.
  EXPECT_EQ(nullptr, Obj("Tinted").GetComponent<MeshRenderer2D>());
  EXPECT_EQ(Color::Hex(0xFF0000), Get<SpriteRenderer>("Tinted").color);
  // The ramp checks an outline that is not a box: its five corners must all reach the mesh. Its
  // template brings a renderer of its own, which Ground has to fill in while keeping the sorting
  // order of 7.
  EXPECT_EQ(5u, Get<MeshRenderer2D>("Ramp").outline.size());
  EXPECT_EQ(7, Get<MeshRenderer2D>("Ramp").sortingOrder) << "the template's own renderer";
}

}  // namespace
}  // namespace tellomi::test
