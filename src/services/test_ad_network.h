#pragma once

#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"
#include "services/ads_adapter_base.h"

namespace tellomi {

class GameObject;
namespace ui {
class Text;
}

// The local test network: it has an interstitial, a banner and rewarded videos as a script
// steers it, and shows each as a full-screen test advertisement for its length (the settings
// "ads.testNetwork.interstitialSeconds", "ads.testNetwork.rewardedSeconds"). Its rewarded fill
// is MasterControl::rewardedAnswer, steered by the "rewardedAd" step.
class TestAdNetwork final : public Component,
                            public AdsAdapterBase,
                            public SingleInstance<TestAdNetwork> {
 public:
  bool interstitialFill = true;
  bool bannerFill = false;
  GameObject* overlay = nullptr;  // the full-screen test advertisement
  ui::Text* kindText = nullptr;
  ui::Text* timeText = nullptr;
  GameObject* banner = nullptr;   // the test banner along the bottom
  bool isOnReward = false;

  void Fields(FieldVisitor& v) override;
  void Awake() override { ClaimInstance(); }
  void OnDestroy() override { ReleaseInstance(); }
  void Update() override;

  const char* AdapterName() const override { return "test network"; }
  void LoadBanner() override;
  bool ShowBanner() override;
  void HideBanner() override;
  void LoadInterstitial() override;
  bool ShowInterstitial() override;
  bool IsInterstitialReady() override { return interstitialFill; }
  void LoadRewardedVideo() override;
  bool ShowRewardedVideo() override;
  bool IsRewardedReady() override;

  bool Showing() const { return showing_; }

 private:
  Sequence Play(bool rewarded, double seconds);
  bool showing_ = false;
};

}  // namespace tellomi
