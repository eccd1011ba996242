/*
 * Checks the coin rules and the coin flight. The rule tests work on the stored preferences alone:
 * stars are converted into coins once, wins pay coins and spending takes them away. The main scene
 * test then looks for the converted amount in the top bar. The flight tests build a small scene
 * from JSON in which ActiveEffect starts a burst, coins appear one after another and each arrival
 * raises GameController::totalCoin and the label together. Those counts start from the scene's 40,
 * not from the stored balance.
 */
#include "screens/coins/coins.h"

#include <string>
#include <vector>

#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"
#include "screens/coins/coin_controller.h"
#include "screens_fixture.h"

namespace tellomi {
namespace {

class CoinRulesTest : public ScreensTest {
 public:
  std::vector<std::string> messages;
  // Returns the coins paid and keeps each message as "title|text", so one comparison covers both
  // parts.
  int Convert() {
    return coins::ConvertEarnedStarsOnce([this](const std::string& title, const std::string& text) {
      messages.push_back(title + "|" + text);
    });
  }
};

TEST_F(CoinRulesTest, EarnedStarsTurnIntoCoinsOncePerInstall) {
  Prefs().SetStarOfLevel(1, 3, GameMode::Normal);
  Prefs().SetStarOfLevel(2, 3, GameMode::Normal);
  Prefs().SetStarOfLevel(3, 2, GameMode::Normal);
  // A high level number counts like the rest: 3 + 3 + 2 + 2 = 10 stars at 5 coins each give 50,
  // and 7 + 50 = 57. The three stars of the Time level would have made it 65.
  Prefs().SetStarOfLevel(252, 2, GameMode::Normal);
  Prefs().SetStarOfLevel(4, 3, GameMode::Time);  // only the main series counts
  PrefInfo::SetCoin(7);
  EXPECT_EQ(Convert(), 50);
  EXPECT_EQ(PrefInfo::GetCoin(), 57);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "MESSAGE|Introducing new COIN system!!\nYou have 10 stars\nSo you've earned: 50 coins");
  EXPECT_EQ(Convert(), 0);
  EXPECT_EQ(PrefInfo::GetCoin(), 57);
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(CoinRulesTest, AFreshInstallOnlySetsTheFlag) {
  EXPECT_EQ(Convert(), 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(PrefInfo::GetCoin(), 0);
  // The flag is stored even when there was nothing to pay and no message to show.
  EXPECT_EQ(ReadInt(KeyOf(PrefId::CheckStarCoin)), 1);
}

TEST_F(CoinRulesTest, BalanceChanges) {
  // The arguments are the stars held before and the stars of this win. Each star gained pays 5, so
  // 0 to 2 gives 10 and 2 to 3 gives 5; an equal or worse result pays 0, never a negative amount.
  EXPECT_EQ(coins::ForWin(0, 2), 10);
  EXPECT_EQ(coins::ForWin(2, 3), 5);
  EXPECT_EQ(coins::ForWin(3, 3), 0);
  EXPECT_EQ(coins::ForWin(2, 1), 0);
  coins::Add(30);
  // A refused purchase must leave the balance whole, while spending exactly the whole balance is
  // allowed.
  EXPECT_FALSE(coins::Spend(31)) << "never below 0";
  EXPECT_EQ(coins::Balance(), 30);
  EXPECT_TRUE(coins::Spend(30));
  EXPECT_EQ(coins::Balance(), 0);
}

// The top bar shows the coins the one-time conversion has just paid.
TEST_F(MainSceneTest, TheTopBarShowsTheConvertedStars) {
  // The preferences have to be written before Load, because the conversion runs as the scene
  // starts. 3 + 2 stars at 5 coins each are 25, and with the 4 already held that makes 29.
  Prefs().SetStarOfLevel(1, 3, GameMode::Normal);
  Prefs().SetStarOfLevel(2, 2, GameMode::Normal);
  PrefInfo::SetCoin(4);
  Load();
  Run(1.5);
  ASSERT_EQ(PrefInfo::GetCoin(), 29);
  auto* text = S().FindPath("/Canvas/TopUI/CoinText")->GetComponent<ui::Text>();
  EXPECT_EQ(text->text, "29");
}

TEST(CoinCurve, QuadraticBezier) {
  const Vec3 p0{0, 0, 0}, p1{4, 8, 2}, p2{8, 0, 4};
  auto at = [&](float t) { return CoinController::CalculateQuadraticBeziedPoint(t, p0, p1, p2); };
  EXPECT_EQ(at(0), p0);
  EXPECT_EQ(at(1), p2);
  // Half-way the weights are 1/4, 1/2 and 1/4, so y = 0.5 * 8 = 4: the curve rises to only half
  // the height of its control point.
  const Vec3 mid = at(0.5f);
  EXPECT_FLOAT_EQ(mid.x, 4);
  EXPECT_FLOAT_EQ(mid.y, 4);
  EXPECT_FLOAT_EQ(mid.z, 2);
}

// Three coins flying from (−2, 0) over (0, 3) to a counter at (2, 0).
class CoinFlightTest : public ScreensTest {
 public:
  void SetUp() override {
    ScreensTest::SetUp();
    S().AddDefaultSystems();
    // The coins start inactive and without gravity, so only the controller shows and moves them.
    // Coins and target are triggers, and the target's Coin component writes to Label.
    LoadJson(R"({"format": "tellomi-scene", "version": 1, "objects": [
      {"name": "Game", "components": [{"type": "GameController", "totalCoin": 40}]},
      {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
      {"name": "Flight", "components": [{"type": "CoinController",
        "point0": "Flight/Start", "point1": "Flight/Control", "point2": "Flight/Target",
        "time": 0.5, "timeDelay": 0.1,
        "listCoin": ["Flight/Start/C0", "Flight/Start/C1", "Flight/Start/C2"]}],
       "children": [
        {"name": "Start", "position": [-2, 0], "children": [
          {"name": "C0", "tag": "CoinUI", "active": false, "components": [
            {"type": "Rigidbody2D", "gravityScale": 0},
            {"type": "CircleCollider2D", "isTrigger": true, "radius": 0.1}]},
          {"name": "C1", "tag": "CoinUI", "active": false, "components": [
            {"type": "Rigidbody2D", "gravityScale": 0},
            {"type": "CircleCollider2D", "isTrigger": true, "radius": 0.1}]},
          {"name": "C2", "tag": "CoinUI", "active": false, "components": [
            {"type": "Rigidbody2D", "gravityScale": 0},
            {"type": "CircleCollider2D", "isTrigger": true, "radius": 0.1}]}]},
        {"name": "Control", "position": [0, 3]},
        {"name": "Target", "position": [2, 0], "components": [
          {"type": "Rigidbody2D", "bodyType": 1},
          {"type": "BoxCollider2D", "isTrigger": true, "size": [0.5, 0.5]},
          {"type": "Coin", "coinText": "Label"}]}]}]})");
    Frames(1);
    flight = CoinController::Instance();
    level = GameController::Instance();
  }
  CoinController* flight = nullptr;
  GameController* level = nullptr;
};

TEST_F(CoinFlightTest, ABurstLaunchesOneCoinAtATimeThenStops) {
  // A value of -1 means not launched yet; the first frame that finds the coin active fixes its
  // time.
  std::vector<double> launched(3, -1);
  flight->ActiveEffect(3);
  for (int frame = 0; frame < 30; ++frame) {
    Frames(1);
    for (size_t i = 0; i < 3; ++i)
      if (launched[i] < 0 && flight->listCoin[i]->ActiveSelf()) launched[i] = S().GetClock().Time();
  }
  for (size_t i = 0; i < 3; ++i) ASSERT_GE(launched[i], 0) << i;
  // 0.1 is the scene's timeDelay. Launches fall on frames, so only the lower bound is tested, with
  // a little slack for rounding.
  EXPECT_GE(launched[1] - launched[0], 0.1 - 1e-6);
  EXPECT_GE(launched[2] - launched[1], 0.1 - 1e-6);
  EXPECT_FALSE(flight->move);
  EXPECT_EQ(flight->currentCoint, 0);
}

TEST_F(CoinFlightTest, EveryArrivalAddsOneToTheCounter) {
  flight->ActiveEffect(3);
  std::vector<int> counts;
  for (int frame = 0; frame < 90; ++frame) {
    Frames(1);
    // Only changes are recorded, so two coins counted in the same frame would show up as a gap
    // such as 40, 42.
    if (counts.empty() || counts.back() != level->totalCoin) counts.push_back(level->totalCoin);
  }
  EXPECT_EQ(counts, (std::vector<int>{40, 41, 42, 43}));
  EXPECT_EQ(S().FindPath("/Label")->GetComponent<ui::Text>()->text, "43");
  for (GameObject* c : flight->listCoin) {
    EXPECT_FALSE(c->ActiveSelf()) << "put back, hidden";
    EXPECT_EQ(c->GetTransform().LocalPosition(), (Vec3{0, 0, 0}));
  }
}

TEST_F(CoinFlightTest, OnlyFlyingCoinsCount) {
  GameObject* other = S().CreateObject("Other");
  other->GetTransform().SetPosition({2, 0, 0});
  // Same kind of body and trigger as a coin, placed right on the target but without the CoinUI
  // tag: it must be neither counted nor hidden.
  auto* body = other->AddComponent<Rigidbody2D>();
  body->gravityScale = 0;
  auto* col = other->AddComponent<CircleCollider2D>();
  col->isTrigger = true;
  Run(0.2);
  EXPECT_EQ(level->totalCoin, 40);
  EXPECT_TRUE(other->ActiveSelf());
}

// Leaving the win panel while coins fly: the next panel counts from the balance again, so the
// cut-off coins count at once instead of landing on top of it.
TEST_F(CoinFlightTest, ABurstCutShortByHidingCountsTheRestAtOnce) {
  flight->ActiveEffect(3);
  Run(0.15);
  ASSERT_TRUE(flight->listCoin[0]->ActiveSelf()) << "in flight";
  ASSERT_TRUE(flight->move) << "one still to launch";
  ASSERT_EQ(level->totalCoin, 40) << "none landed yet";
  // No frame runs between hiding and the checks, so the burst has to be settled inside SetActive.
  // The coin not yet launched counts too: 40 + 3 = 43.
  flight->Object().SetActive(false);
  EXPECT_EQ(level->totalCoin, 43);
  EXPECT_EQ(S().FindPath("/Label")->GetComponent<ui::Text>()->text, "43");
  EXPECT_FALSE(flight->move);
  for (GameObject* c : flight->listCoin) {
    EXPECT_FALSE(c->ActiveSelf()) << "put back, hidden";
    EXPECT_EQ(c->GetTransform().LocalPosition(), (Vec3{0, 0, 0}));
  }

  // Time passes while hidden, then a full burst follows: 43 + 3 = 46. A higher number would mean
  // that coins of the cut-off burst were counted twice.
  Run(1);
  flight->Object().SetActive(true);
  flight->ActiveEffect(3);
  Run(1.5);
  EXPECT_EQ(level->totalCoin, 46) << "the next burst alone";
}

TEST_F(CoinFlightTest, ABurstNeverRunsPastItsCoins) {
  flight->ActiveEffect(0);
  EXPECT_FALSE(flight->move);
  // A request for 15 is cut to the three entries of listCoin, and the request for 0 above starts
  // nothing.
  flight->ActiveEffect(15);
  EXPECT_EQ(flight->numberOfCoin, 3);
}

}  // namespace
}  // namespace tellomi
