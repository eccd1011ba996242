#pragma once

namespace tellomi {

class MasterAdsController;

// One advertisement network in the chain. A request it cannot serve goes to `next`.
class IAdsController {
 public:
  virtual ~IAdsController() = default;
  virtual void Init(MasterAdsController* ctr) = 0;
  virtual void LoadBanner() = 0;
  virtual bool ShowBanner() = 0;
  virtual void HideBanner() = 0;
  virtual void LoadInterstitial() = 0;
  virtual bool ShowInterstitial() = 0;
  virtual void LoadInterstitialEvents() {}
  virtual bool IsInterstitialReady() = 0;
  virtual void LoadRewardedVideo() = 0;
  virtual bool ShowRewardedVideo() = 0;
  virtual void OnRewarded() {}
  virtual void LoadNativeAd() {}
  virtual void ShowNativeAd() {}
  virtual void HideNativeAd() {}
  // Whether a video reported loaded is still there (a network can withdraw its fill).
  virtual bool IsRewardedReady() { return true; }
  virtual const char* AdapterName() const = 0;
  void SetNext(IAdsController* ctr) { next = ctr; }

  IAdsController* next = nullptr;
};

}  // namespace tellomi
