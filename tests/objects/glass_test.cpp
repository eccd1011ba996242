// Glassware: a fall on the ground breaks it, a stick's knock breaks it only above the energy of
// the part it strikes, the pieces fly on the way the glass moved, and the hint shows once.
#include <string>

#include "level/game_controller.h"
#include "objects/glass.h"
#include "objects_fixture.h"
#include "progress/pref_keys.h"
#include "platform/store/active_store.h"
#include "platform/store/key_value_store.h"
#include "progress/pref_values.h"

namespace tellomi::test {
namespace {

std::string Glassware(float gravityScale, const std::string& kinds = R"("isGlass": true)") {
  std::string pieces, pieceLinks;
  for (int i = 0; i < 3; ++i) {
    pieceLinks += std::string(i ? ", " : "") + "\"Piece" + std::to_string(i) + "\"";
    pieces += R"(, {"name": "Piece)" + std::to_string(i) + R"(", "active": false, "position": [0, 2],
        "components": [{"type": "Rigidbody2D", "gravityScale": 0},
                       {"type": "CircleCollider2D", "radius": 0.05, "isTrigger": true}]})";
  }
  return R"({"name": "Glass", "position": [0, 2], "components": [
      {"type": "Rigidbody2D", "gravityScale": )" + std::to_string(gravityScale) + R"(},
      {"type": "GlassController", "glass": "Glass/Picture", "force": 1, )" + kinds + R"(,
       "tut": "Hint", "listPiece": [)" + pieceLinks + R"(]}],
    "children": [
      {"name": "Body", "components": [{"type": "BoxCollider2D", "size": [0.4, 0.6]},
                                      {"type": "BodyController"}]},
      {"name": "Foot", "components": [{"type": "BoxCollider2D", "size": [0.4, 0.1],
                                       "offset": [0, -0.35]}, {"type": "FootGlassController"}]},
      {"name": "Picture", "children": [{"name": "Full"}, {"name": "Shine"}]}]},
    {"name": "Hint", "active": false})" + pieces;
}

TEST_F(ObjectsTest, GlassLandingOnTheGroundBreaksAndItsPiecesFlyOnDown) {
  Load(Glassware(1) + R"(, {"name": "Floor", "tag": "Ground", "position": [0, 0],
      "components": [{"type": "BoxCollider2D", "size": [4, 0.2]}]})");
  Frames(1);
  EXPECT_TRUE(Obj("Hint").ActiveSelf()) << "the first glass shows its hint";
  EXPECT_EQ(1, ReadInt(KeyOf(PrefId::GlassTut)));
  Seconds(1);
  auto& g = Get<GlassController>("Glass");
  ASSERT_TRUE(g.isBreak);
  EXPECT_FALSE(Obj("Hint").ActiveSelf());
  EXPECT_FALSE(Obj("Glass/Picture/Full").ActiveSelf());
  EXPECT_EQ(RigidbodyType2D::Kinematic, Get<Rigidbody2D>("Glass").bodyType);
  EXPECT_TRUE(Obj("Piece0").ActiveSelf());
  EXPECT_LT(Vel("Piece0").y, -0.5f) << "the pieces fly on the way the glass fell";
}

TEST_F(ObjectsTest, AStickBreaksGlassOnlyAboveThePartsThreshold) {
  struct Case {
    const char* part;
    float y;       // height of the stick's path against the glass at y = 2
    float speed;   // stick of mass 1: energy = speed^2 / 2
    bool breaks;
  };
  const Case cases[] = {
      {"foot, energy 2: a clink", 1.64f, 2.0f, false},
      {"foot, energy 4.5", 1.64f, 3.0f, true},
      {"body, energy 0.7", 2.0f, 1.2f, false},
      {"body, energy 2", 2.0f, 2.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    Scene fresh;
    fresh.AddDefaultSystems();
    std::istringstream in(R"({"format": "tellomi-scene", "version": 1, "objects": [)" +
                          Glassware(0) + R"(, {"name": "Stick", "tag": "Stick", "position": [-1, )" +
                          std::to_string(c.y) + R"(], "components": [
        {"type": "Rigidbody2D", "gravityScale": 0, "mass": 1},
        {"type": "BoxCollider2D", "size": [0.6, 0.04]}, {"type": "StickController"}]}]})");
    LoadSceneFromStream(fresh, in, "glass.json");
    fresh.RunFrame(1.0 / 60);
    GameObject* stick = fresh.RootObjects().back();
    stick->GetComponent<Rigidbody2D>()->SetVelocity({c.speed, 0});
    for (int i = 0; i < 60; ++i) fresh.RunFrame(1.0 / 60);
    EXPECT_EQ(c.breaks, fresh.RootObjects().front()->GetComponent<GlassController>()->isBreak);
  }
}

// Each kind's hint shows the first time glassware of that kind starts; a piece marked with two
// kinds counts as the first of both.
TEST_F(ObjectsTest, EachKindOfGlasswareShowsItsHintOnlyTheFirstTime) {
  struct Case {
    const char* story;
    std::vector<std::string> kinds;  // glassware started one after another
    std::vector<bool> shown;
  };
  const Case cases[] = {
      {"a second glass", {R"("isGlass": true)", R"("isGlass": true)"}, {true, false}},
      {"a bottle that is also a glass",
       {R"("isBottle": true, "isGlass": true)", R"("isGlass": true)", R"("isBottle": true)"},
       {true, false, false}},
      {"every kind its own",
       {R"("isTeaCup": true)", R"("isCup": true)", R"("isGlass": true)", R"("isCup": true)"},
       {true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.story);
    SetActiveStore(MakeMemoryStore());
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      Scene fresh;
      fresh.AddDefaultSystems();
      std::istringstream in(R"({"format": "tellomi-scene", "version": 1, "objects": [)" +
                            Glassware(0, c.kinds[i]) + "]}");
      LoadSceneFromStream(fresh, in, "glass.json");
      fresh.RunFrame(1.0 / 60);
      EXPECT_EQ(c.shown[i], fresh.FindPath("Hint")->ActiveSelf()) << "glassware " << i;
    }
  }
  SetActiveStore(nullptr);
}

// A level that needs no figures is won by breaking its glass; one that needs figures is not,
// and its foot only clinks.
TEST_F(ObjectsTest, BreakingGlassWinsOnlyALevelThatNeedsNoFigures) {
  struct Case {
    const char* floorTag;
    int required;
    bool won;
  };
  const Case cases[] = {{"Ground", 0, true}, {"Ground", 2, false}, {"Spike", 0, true},
                        {"Spike", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.floorTag) + " " + std::to_string(c.required));
    Scene fresh;
    fresh.AddDefaultSystems();
    auto* gc = fresh.CreateObject("Game")->AddComponent<GameController>();
    gc->totalMan = c.required;
    gc->canDrag = true;
    gc->isInGame = true;
    gc->star = 0;
    std::istringstream in(R"({"format": "tellomi-scene", "version": 1, "objects": [)" +
                          Glassware(1) + R"(, {"name": "Floor", "tag": ")" + c.floorTag +
                          R"(", "position": [0, 0],
        "components": [{"type": "BoxCollider2D", "size": [4, 0.2]}]}]})");
    LoadSceneFromStream(fresh, in, "glass.json");
    // Long enough to land, short of the win sequence's end.
    for (int i = 0; i < 45; ++i) fresh.RunFrame(1.0 / 60);
    EXPECT_TRUE(fresh.FindPath("Glass")->GetComponent<GlassController>()->isBreak);
    EXPECT_EQ(c.won, gc->isWon);
    EXPECT_EQ(!c.won, gc->canDrag) << "a win stops the drag";
    // The win goes the game's own way: a finish with every star, the run over.
    EXPECT_EQ(c.won ? 3 : 0, gc->star);
    EXPECT_EQ(!c.won, gc->isInGame);
  }
}

}  // namespace
}  // namespace tellomi::test
