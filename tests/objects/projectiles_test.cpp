// Guns, bows and cannons shooting from the pool, their shots' hits, the boxing glove's cycle and
// the stand-alone pooler, on small maps.
#include <string>
#include <vector>

#include "figures/human.h"
#include "level/game_services.h"
#include "objects/boxing.h"
#include "objects/object_pooler.h"
#include "objects/projectiles.h"
#include "objects_fixture.h"
#include "platform/scene/layers.h"

namespace tellomi::test {
namespace {

std::string At(Vec2 p) { return "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "]"; }

// A figure as the stage makes them: a kinematic body with a small trigger on the Human layer.
std::string Figure(const std::string& name, Vec2 at, bool moving) {
  return R"({"name": ")" + name + R"(", "tag": "Human", "layer": "Human", "position": )" +
         At(at) + R"(, "components": [
     {"type": "Rigidbody2D", "bodyType": 1, "gravityScale": 0},
     {"type": "CircleCollider2D", "isTrigger": true, "radius": 0.2},
     {"type": "Human", "isStartHuman": true, "isMoving": )" + (moving ? "true" : "false") +
         R"(, "canUpdate": false, "offset": [0, 0], "positions": [)" + At(at) + "]}]}";
}

std::string Wall(const std::string& name, Vec2 at) {
  return R"({"name": ")" + name + R"(", "layer": "LevelObject", "position": )" + At(at) +
         R"(, "components": [{"type": "BoxCollider2D", "size": [0.4, 6]}]})";
}

// The pool: `bullets`, `arrows` and `balls` hidden children of one manager.
std::string Pool(int bullets, int arrows, int balls) {
  std::string children;
  auto add = [&](const char* templ, int n) {
    for (int i = 0; i < n; ++i) {
      if (!children.empty()) children += ",";
      children += std::string(R"({"name": "S)") + std::to_string(children.size()) +
                  R"(", "template": ")" + templ + R"("})";
    }
  };
  add("templates/bullet.json", bullets);
  add("templates/arrow.json", arrows);
  add("templates/cannonball.json", balls);
  return R"({"name": "Pool", "components": [{"type": "BulletManager"}], "children": [)" +
         children + "]}";
}

std::string Weapon(const std::string& templ, Vec2 at, float scaleX = 1) {
  return R"({"name": "Weapon", "template": ")" + templ + R"(", "position": )" + At(at) +
         R"(, "scale": [)" + std::to_string(scaleX) + ", 1]}";
}

class ProjectilesTest : public ObjectsTest {
 public:
  ProjectilesTest() {
    Physics2D::SetGravity({0, 0});
  }
  ~ProjectilesTest() override { ResetGameServices(); }
  BulletManager& Manager() { return *BulletManager::Instance(); }
  template <class T>
  int Flying(const std::vector<T*>& pool) {
    int n = 0;
    for (T* p : pool) n += p->IsActive();
    return n;
  }
  bool Dead(const std::string& name) { return Get<Human>(name).isDead; }
  // Holds the figures where they stand, picked up and free to die: only the shots are under test.
  void Hold(std::initializer_list<std::pair<const char*, Vec2>> figures) {
    for (auto [n, at] : figures) {
      Obj(n).GetTransform().SetPosition2D(at);
      Human& h = Get<Human>(n);
      h.canUpdate = false;
      h.isWaitingForOther = false;
      h.wasReach = false;
    }
  }
};

TEST_F(ProjectilesTest, AGunFiresEveryReloadAndSkipsShotsWhileItsPoolIsEmpty) {
  Load(Pool(2, 0, 0) + "," + Weapon("templates/gun.json", {0, 0}));
  // Frames at which a shot left; at 60 frames a second, 1.25 s is 75 frames.
  std::vector<int> shots;
  int flying = 0;
  for (int f = 0; f < 6 * 60; ++f) {
    Frames(1);
    const int now = Flying(Manager().bullets);
    if (now > flying) shots.push_back(f);
    flying = now;
  }
  ASSERT_GE(shots.size(), 3u);
  EXPECT_EQ(shots[0], 0) << "the first shot leaves in the first frame";
  // A period is the reload and the frame that finds the count run out.
  EXPECT_NEAR(shots[1], 75, 2);
  // The shots due at 2.5 s and 3.75 s find both bullets in flight; the first returns after
  // 4 s and the one due at 5 s takes it.
  EXPECT_NEAR(shots[2], 4 * shots[1], 2);
  EXPECT_EQ(Get<Gun>("Weapon").reloadTime, 1.25f);
  // Nothing was made on the way: the pool is what it was.
  EXPECT_EQ(Manager().bullets.size(), 2u);
}

TEST_F(ProjectilesTest, TheLevelsDeactivateCallPutsEveryShotBack) {
  Load(Pool(3, 2, 2) + "," + Weapon("templates/gun.json", {0, 0}) + "," +
       Weapon("templates/bow.json", {0, 2}) + "," + Weapon("templates/canon.json", {0, -2}));
  Seconds(1.0f);
  ASSERT_GT(Flying(Manager().bullets) + Flying(Manager().arrows) +
                Flying(Manager().bulletCanons),
            2);
  game_services::DeactivateAllBullets();
  EXPECT_EQ(Flying(Manager().bullets), 0);
  EXPECT_EQ(Flying(Manager().arrows), 0);
  EXPECT_EQ(Flying(Manager().bulletCanons), 0);
}

// A shot flying right into a figure or a wall: it kills only a figure, and is spent either way.
TEST_F(ProjectilesTest, AStraightShotKillsOnlyFiguresAndStopsAtWhateverItEnters) {
  struct Case {
    const char* weapon;
    bool figure;
  };
  for (const Case& c : {Case{"templates/bow.json", true}, Case{"templates/gun.json", true}, Case{"templates/gun.json", false}}) {
    SCOPED_TRACE(std::string(c.weapon) + (c.figure ? " at a figure" : " at a wall"));
    for (GameObject* o : std::vector<GameObject*>(scene.RootObjects())) scene.Destroy(o);
    Frames(1);
    Load((c.figure ? Figure("Target", {0, 0}, true) : Wall("Target", {0, 0})) + "," +
         Figure("Behind", {1.5f, 0}, true));
    Frames(1);
    Hold({{"Behind", {1.5f, 0}}});
    if (c.figure) Hold({{"Target", {0, 0}}});
    // The muzzle on the figures' line.
    Load(Pool(1, 1, 0) + "," +
         Weapon(c.weapon, {-2, std::string(c.weapon) == "templates/gun.json" ? -0.133f : 0}));
    Seconds(1.0f);
    if (c.figure) {
      EXPECT_TRUE(Dead("Target"));
    }
    EXPECT_FALSE(Dead("Behind")) << "the shot went through what it hit";
    EXPECT_EQ(Flying(Manager().bullets) + Flying(Manager().arrows), 0);
  }
}

TEST_F(ProjectilesTest, ACannonballFliesThroughWaitingFiguresAndBurstsOnAWall) {
  Load(Pool(0, 0, 1) + "," + Figure("Waiting", {1.5f, 0}, false) + "," + Wall("Wall", {3, 0}) +
       "," + Figure("NearWall", {2.4f, 0.3f}, false) + "," + Figure("Far", {2.4f, 2.5f}, false));
  Frames(1);
  Hold({{"Waiting", {1.5f, 0}}, {"NearWall", {2.4f, 0.3f}}, {"Far", {2.4f, 2.5f}}});
  BulletCanon& ball = *Manager().GetBulletCanon();
  ball.Shoot({0, 0, 0}, {}, {40, 0}, 0);
  Seconds(1.5f);
  EXPECT_FALSE(ball.IsActive()) << "never burst";
  EXPECT_FALSE(Dead("Waiting")) << "a figure that waits does not stop the ball";
  EXPECT_TRUE(Dead("NearWall"));
  EXPECT_FALSE(Dead("Far"));
}

TEST_F(ProjectilesTest, ACannonballSpentInTheAirBurstsAfterFourSeconds) {
  Load(Pool(0, 0, 1) + "," + Figure("Under", {0.3f, 0}, false));
  Frames(1);
  Hold({{"Under", {0.3f, 0}}});
  BulletCanon& ball = *Manager().GetBulletCanon();
  ball.Shoot({0, 0, 0}, {}, {}, 0);
  Seconds(3.9f);
  EXPECT_TRUE(ball.IsActive());
  EXPECT_FALSE(Dead("Under"));
  Seconds(0.2f);
  EXPECT_FALSE(ball.IsActive());
  EXPECT_TRUE(Dead("Under"));
}

TEST_F(ProjectilesTest, AMirroredCannonShootsToTheOtherSide) {
  for (float scale : {1.0f, -1.0f}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    for (GameObject* o : std::vector<GameObject*>(scene.RootObjects())) scene.Destroy(o);
    Frames(1);
    Load(Pool(0, 0, 1) + "," + Weapon("templates/canon.json", {0, 0}, scale));
    Frames(3);
    const Vec2 v = Manager().bulletCanons[0]->GetComponent<Rigidbody2D>()->velocity();
    EXPECT_GT(v.x * scale, 1.0f);
    EXPECT_NEAR(v.y, 0, 0.1f);
  }
}

TEST_F(ProjectilesTest, TheGloveRestsPunchesHoldsAndDrawsBackWithItsArmSpanningIt) {
  Load(R"({"name": "Boxing", "components": [
     {"type": "Boxing", "p1": "Boxing/P1", "p2": "Boxing/P2", "line": "Boxing/Arm",
      "hand": "Boxing/Glove", "accelerationPunch": 40, "accelerationHandDraw": 6}],
   "children": [{"name": "P1", "position": [1, 1]}, {"name": "P2", "position": [3, 1]},
                {"name": "Arm"}, {"name": "Glove"}]})");
  Boxing& box = Get<Boxing>("Boxing");
  std::vector<std::pair<int, int>> phases;  // (frame, phase) at each change
  int last = -1;
  for (int f = 0; f < 8 * 60; ++f) {
    Frames(1);
    if (box.process != last) phases.push_back({f, last = box.process});
    const Vec2 p1 = Pos("Boxing/P1"), glove = Pos("Boxing/Glove");
    ASSERT_NEAR(Obj("Boxing/Arm").GetTransform().LocalScale().x, (glove - p1).Length(), 1e-4f);
    ASSERT_NEAR(Pos("Boxing/Arm").x, (p1.x + glove.x) / 2, 1e-4f);
    ASSERT_GE(glove.x, 1 - 1e-4f);
    ASSERT_LE(glove.x, 3 + 1e-4f);
  }
  ASSERT_GE(phases.size(), 6u);
  const std::vector<int> order{0, 1, 2, 3, 0, 1};
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(phases[i].second, order[i]);
  EXPECT_NEAR(phases[1].first, 120, 1) << "rests 2 s";
  EXPECT_NEAR(phases[3].first - phases[2].first, 30, 1) << "holds 0.5 s";
  EXPECT_EQ(Pos("Boxing/Glove").x >= 1, true);
}

// Set directly, a glove would only shove the block to the end of its reach; moved by the physics
// it hits with its speed and the block flies on.
TEST_F(ProjectilesTest, TheGlovesBodyPunchesABlockBeyondItsReach) {
  Load(R"({"name": "Boxing", "components": [
     {"type": "Boxing", "p1": "Boxing/P1", "p2": "Boxing/P2", "line": "Boxing/Arm",
      "hand": "Boxing/Glove", "accelerationPunch": 40, "accelerationHandDraw": 6,
      "delayPunchTime": 0.5}],
   "children": [{"name": "P1", "position": [0, 0]}, {"name": "P2", "position": [2, 0]},
                {"name": "Arm"},
                {"name": "Glove", "components": [{"type": "Rigidbody2D", "bodyType": 1},
                                                 {"type": "BoxCollider2D", "size": [0.6, 0.6]}]}]})");
  Load(R"({"name": "Block", "position": [1, 0], "components": [
     {"type": "Rigidbody2D", "gravityScale": 0, "mass": 1},
     {"type": "BoxCollider2D", "size": [0.6, 0.6]}]})");
  Seconds(2);
  EXPECT_GT(Pos("Block").x, 4.0f);
  EXPECT_GT(Get<Rigidbody2D>("Block").velocity().x, 1.0f);
}

TEST_F(ObjectsTest, APoolerMakesFiveClonesAndGrowsOnlyWhenAllAreInUse) {
  Load(R"({"name": "Pooler", "components": [{"type": "ObjectPooler", "poolObjects": "Pooler/T"}],
           "children": [{"name": "T"}]})");
  ObjectPooler& pool = Get<ObjectPooler>("Pooler");
  ASSERT_EQ(pool.listPools.size(), 5u);
  GameObject* first = pool.getPoolObject();
  EXPECT_EQ(pool.getPoolObject(), first) << "a hidden clone is handed out again";
  for (int i = 0; i < 5; ++i) pool.getPoolObject()->SetActive(true);
  EXPECT_EQ(pool.listPools.size(), 5u);
  pool.getPoolObject()->SetActive(true);
  EXPECT_EQ(pool.listPools.size(), 6u);
  pool.DisableAllPool();
  for (GameObject* o : pool.listPools) EXPECT_FALSE(o->ActiveSelf());
  EXPECT_EQ(pool.getPoolObject(), first);
}

}  // namespace
}  // namespace tellomi::test
