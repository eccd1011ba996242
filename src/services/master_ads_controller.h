#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/component.h"
#include "services/ads_controller.h"

namespace tellomi {

class MasterControl;

// The waterfall: the adapters are the components of this object's active children, asked in
// their order; the house ads come last and always have something to show. Requests are flags
// that the per-frame step serves.
class MasterAdsController final : public Component {
 public:
  static constexpr float kBannerWait = 4;
  static constexpr float kRewardedWait = 0.5f;
  static constexpr float kRewardedGap = 5;
  static constexpr float kInterstitialGap = 30;

  MasterControl* masterControl = nullptr;
  std::vector<IAdsController*> adsControllers;
  float interstitialTimer = 0;
  IAdsController* currentLoadedBannerCtr = nullptr;
  IAdsController* currentLoadedInterstitialCtr = nullptr;
  IAdsController* currentLoadedRewardCtr = nullptr;
  bool showBanner = false;
  bool showInterstitial = false;
  bool showReward = false;
  float bannerAdWaitTime = 0;
  float rewardedAdWaitTime = 0;
  float delayRewardTimer = 0;
  int currentNetworkForReward = 0;
  bool isInterNull = true;

  void Fields(FieldVisitor& v) override;
  void Update() override;

  void Init();
  bool ShowBanner();
  void LoadBanner();
  void HideBanner();
  void LoadInterstitial();
  bool IsInterstitialReady();
  bool ShowInterstitial();
  void LoadInterstitialEvents() {}
  void LoadRewardedVideo();
  void ShowRewardedVideo();
  void OnRewarded();
  void OnFail();
  void SetInterstitialTimer(float time) { interstitialTimer = time; }
  bool CanPlayInterstitialAd() const { return interstitialTimer <= 0; }

  // Adapters report what they have.
  void ReportBannerLoaded(IAdsController* ctr) { currentLoadedBannerCtr = ctr; }
  void ReportInterstitialLoaded(IAdsController* ctr) { currentLoadedInterstitialCtr = ctr; }
  void ReportRewardedLoaded(IAdsController* ctr) { currentLoadedRewardCtr = ctr; }

  // What was asked and shown, oldest first, for the dump: {"kind", "by"}.
  void Record(const std::string& kind, const std::string& what, const std::string& by);
  nlohmann::json DumpState() const;

 private:
  nlohmann::json history_ = nlohmann::json::array();
  std::string bannerBy_;
};

}  // namespace tellomi
