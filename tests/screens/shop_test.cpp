/*
 * Drives the shop through the loaded main scene and checks its pages, its purchases and the coin
 * balance it leaves in the preferences. Most tests write the starting preferences first and then
 * call Open(), which loads the scene, hooks the event log and presses the shop button. The results
 * are read back from three places: the saved preferences, the labels on screen and the list of
 * logged events. One test swaps in a store that watches batches, to see how a purchase is written
 * rather than what it writes.
 */
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "screens/setting_panel.h"
#include "screens/shop_panel.h"
#include "screens_fixture.h"
#include "services/connectivity.h"

namespace tellomi {
namespace {

// A memory store that notes every write made outside a batch, and the batches themselves.
class BatchWatchingStore final : public KeyValueStore {
 public:
  // Both pointers are borrowed from the test, which can go on reading and resetting its own
  // variables after the store itself has been handed over to SetActiveStore.
  std::vector<std::string>* loose;
  int* batches;
  BatchWatchingStore(std::vector<std::string>* l, int* b) : loose(l), batches(b) {}

  int32_t GetInt(std::string_view k, int32_t d) const override { return inner_->GetInt(k, d); }
  float GetFloat(std::string_view k, float d) const override { return inner_->GetFloat(k, d); }
  std::string GetString(std::string_view k, std::string_view d) const override {
    return inner_->GetString(k, d);
  }
  void SetInt(std::string_view k, int32_t v) override { Note(k), inner_->SetInt(k, v); }
  void SetFloat(std::string_view k, float v) override { Note(k), inner_->SetFloat(k, v); }
  void SetString(std::string_view k, std::string_view v) override {
    Note(k), inner_->SetString(k, v);
  }
  bool HasKey(std::string_view k) const override { return inner_->HasKey(k); }
  void DeleteKey(std::string_view k) override { Note(k), inner_->DeleteKey(k); }
  void DeleteAll() override { inner_->DeleteAll(); }
  std::vector<Entry> Entries() const override { return inner_->Entries(); }
  // Only the outermost BeginBatch is counted, so a batch nested in another adds to the depth but
  // not to the total: two nested begins give depth 2 and one batch.
  void BeginBatch() override {
    if (depth_++ == 0) ++*batches;
  }
  void EndBatch() override {
    // The guard keeps an unmatched EndBatch from taking the depth below zero, where the next
    // BeginBatch would no longer be seen as an outermost one.
    if (depth_ > 0) --depth_;
  }
  bool Flush(std::chrono::milliseconds t) override { return inner_->Flush(t); }

 private:
  // Called before the write is forwarded. At depth 0 no batch is open, so the key is kept by name
  // and a failing test can say which write was outside.
  void Note(std::string_view k) {
    if (depth_ == 0) loose->emplace_back(k);
  }
  std::unique_ptr<KeyValueStore> inner_ = MakeMemoryStore();
  int depth_ = 0;
};

class ShopTest : public MainSceneTest {
 public:
  std::vector<std::string> events;
  void SetUp() override {
    MainSceneTest::SetUp();
    // Marks the one-time star conversion as done, so that it cannot add coins to the balances set
    // by the tests.
    WriteInt(KeyOf(PrefId::CheckStarCoin), 1);
    Connectivity::SetConnected(true);
  }
  void TearDown() override {
    Connectivity::Reset();
    MainSceneTest::TearDown();
  }
  // Set coins and skins before calling this, so that the scene starts with them. The event hook
  // goes in after loading, which keeps events sent through the earlier hook out of the list, and
  // before the click, so that the shop's own events are caught.
  ShopPanel& Open() {
    Load();
    Run(1.1);
    Services().logEvent = [this](std::string_view name) { events.emplace_back(name); };
    App().homeController->OnClickShopBtn();
    Frames(1);
    return *ShopPanel::Instance();
  }
  GameObject* Skin(int id) {
    return S().FindPath("/Canvas/ShopPanel/Box/ShopBall/Grid/Skin" + std::to_string(id));
  }
  std::string TopCoins() {
    return S().FindPath("/Canvas/TopUI/CoinText")->GetComponent<ui::Text>()->text;
  }
  std::string Label(int id) { return Skin(id)->GetComponent<ButtonShop>()->useTxt->text; }
};

TEST_F(ShopTest, OpensOnTheThemesPageWithEverySkinPricedAndTheWornOneInUse) {
  PrefInfo::SetCoin(40);
  ShopPanel& shop = Open();
  ASSERT_TRUE(Shown(&shop));
  EXPECT_EQ(App().current, screen::shop);
  EXPECT_TRUE(Shown(shop.shopBall) && !Shown(shop.shopCoin));
  ASSERT_EQ(static_cast<int>(shop.list.size()), shop.totalSkin);
  EXPECT_GE(shop.totalSkin, 8) << "the trials lend skins 1 to 7";
  // Starts at 1 because skin 0 is the one in use and shows no price. Comparing with the previous
  // entry makes the prices strictly rising, skin 0's included.
  for (int id = 1; id < shop.totalSkin; ++id) {
    EXPECT_GT(shop.priceSkin[size_t(id)], shop.priceSkin[size_t(id - 1)]) << id;
    EXPECT_EQ(Label(id), std::to_string(shop.priceSkin[size_t(id)]));
    EXPECT_FALSE(SpriteManager::Preview(id).empty()) << id;
  }
  EXPECT_TRUE(Shown(shop.list[0]->usingTxt));
  EXPECT_FALSE(Skin(0)->GetComponent<ui::Button>()->interactable);
  shop.OnClickCoinBtn();
  EXPECT_TRUE(Shown(shop.shopCoin) && !Shown(shop.shopBall));
  // Opened again, the buttons are reused, not built twice.
  shop.Close();
  App().homeController->OnClickShopBtn();
  Frames(1);
  EXPECT_EQ(static_cast<int>(shop.list.size()), shop.totalSkin);
  EXPECT_TRUE(Shown(shop.shopBall));
}

// Buying at the edge of the balance; a second tap on a bought skin only selects it.
TEST_F(ShopTest, BuyingTakesThePriceOrSaysNotEnough) {
  // Skin 1 costs 100, so 120 leaves 20, exactly 100 is enough and leaves 0, and 99 is refused and
  // stays 99.
  struct Case {
    int coins;
    bool bought;
    int coinsAfter;
  };
  for (const Case c : {Case{120, true, 20}, Case{100, true, 0}, Case{99, false, 99}}) {
    SCOPED_TRACE(c.coins);
    // A fresh store for each case, or the skin bought with 120 coins would already be owned in the
    // case with 100. It also drops what SetUp wrote, which is why the star conversion mark is
    // written again.
    SetActiveStore(MakeMemoryStore());
    WriteInt(KeyOf(PrefId::CheckStarCoin), 1);
    // A trial of skin 4 is running and worn.
    WriteInt(KeyOf(PrefId::FreeTrialSkin), 4);
    PrefInfo::SetHumanSkinID(4);
    // Drops the scene of the previous case, so that Open() builds one on the new store.
    scene_.reset();
    events.clear();
    PrefInfo::SetCoin(c.coins);
    ShopPanel& shop = Open();
    // The table's numbers rest on this price. If it changes, the test stops here instead of
    // failing on the balances below.
    ASSERT_EQ(shop.priceSkin[1], 100);
    Tap(Skin(1));
    EXPECT_EQ(PrefInfo::GetCoin(), c.coinsAfter);
    EXPECT_EQ(Prefs().GetSkin(1), c.bought);
    // A refused purchase must leave the worn skin alone as well as the coins, hence the trial's
    // skin 4.
    EXPECT_EQ(PrefInfo::GetHumanSkinID(), c.bought ? 1 : 4);
    EXPECT_EQ(TopCoins(), std::to_string(c.coinsAfter));
    EXPECT_EQ(ReadInt(KeyOf(PrefId::FreeTrialSkin)), c.bought ? 0 : 4) << "a purchase ends a trial";
    if (c.bought) {
      EXPECT_EQ(events, std::vector<std::string>{"shop_ball_1"});
      EXPECT_TRUE(Shown(shop.list[1]->usingTxt));
      // Skin 0 is owned but no longer worn, so its label offers it for use instead of showing a
      // price.
      EXPECT_EQ(Label(0), "USE");
      Tap(Skin(0));
      EXPECT_EQ(PrefInfo::GetHumanSkinID(), 0);
      Tap(Skin(1));
      EXPECT_EQ(PrefInfo::GetCoin(), c.coinsAfter) << "an owned skin is never paid twice";
      EXPECT_EQ(PrefInfo::GetHumanSkinID(), 1);
      // Selecting an owned skin logs nothing: the one event is still that of the purchase.
      EXPECT_EQ(events.size(), 1u);
    } else {
      ASSERT_TRUE(Shown(App().restoreSuccess));
      EXPECT_EQ(App().restoreSuccess->messageText->text, "Not enough coin");
      EXPECT_TRUE(events.empty());
    }
  }
}

TEST_F(ShopTest, APurchaseIsSavedAsOneBatch) {
  std::vector<std::string> loose;
  int batches = 0;
  SetActiveStore(std::make_unique<BatchWatchingStore>(&loose, &batches));
  WriteInt(KeyOf(PrefId::CheckStarCoin), 1);
  PrefInfo::SetCoin(500);
  Open();
  // Whatever loading the scene and opening the shop wrote is forgotten here, so that the counts
  // below belong to the click alone.
  loose.clear();
  batches = 0;
  Skin(3)->GetComponent<ButtonShop>()->OnClick();
  EXPECT_TRUE(Prefs().GetSkin(3));
  EXPECT_EQ(batches, 1);
  // The message is evaluated only when the check fails, and then the list has a first entry to
  // read.
  EXPECT_TRUE(loose.empty()) << loose.front() << " written outside the purchase's batch";
}

TEST_F(ShopTest, AWatchedAdvertisementPaysTheFreeCoins) {
  PrefInfo::SetCoin(7);
  ShopPanel& shop = Open();
  shop.OnClickCoinBtn();
  ButtonShop& free = *shop.listBuyCoinButton.at(0);
  // The answer is set before the request, so the advertisement counts as watched to the end. The
  // reward is 100 coins: 7 + 100 = 107.
  Ads().rewardedAnswer = MasterControl::RewardedAnswer::Granted;
  free.FreeCoinRewrad();
  Run(1);
  EXPECT_EQ(PrefInfo::GetCoin(), 107);
  EXPECT_EQ(TopCoins(), "107");
}

// The "+" beside the coin counter opens the coin page and stays disabled while the shop is open.
TEST_F(ShopTest, ThePlusBesideTheCoinsOpensTheCoinPage) {
  Load();
  Run(1.1);
  ui::Button* plus = App().coinPlus;
  ASSERT_NE(plus, nullptr);
  EXPECT_TRUE(plus->interactable);
  Tap(&plus->Object());
  Run(0.2);
  ShopPanel& shop = *ShopPanel::Instance();
  ASSERT_TRUE(Shown(&shop));
  EXPECT_TRUE(Shown(shop.shopCoin) && !Shown(shop.shopBall));
  EXPECT_EQ(App().current, screen::shop);
  EXPECT_FALSE(plus->interactable);
  // Leaves by the keyboard instead of calling Close(), so the button's return to use is checked on
  // that way out too.
  InputSystem::Of(S())->QueueKey(Key::Escape);
  Run(0.5);
  EXPECT_FALSE(Shown(&shop));
  EXPECT_TRUE(plus->interactable);
}

TEST_F(ShopTest, TheCartOverTheSettingsPanelReplacesIt) {
  Load();
  Run(1.1);
  App().homeController->OnClickSettingButton();
  Frames(1);
  ASSERT_TRUE(App().settingPanel->Object().ActiveSelf());
  App().homeController->OnClickShopBtn();
  Frames(1);
  EXPECT_FALSE(App().settingPanel->Object().ActiveSelf());
  EXPECT_TRUE(ShopPanel::Instance()->Object().ActiveSelf());
}

}  // namespace
}  // namespace tellomi
