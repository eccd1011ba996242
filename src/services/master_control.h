#pragma once

#include <functional>

#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

class MasterAdsController;

// The one door to advertisements and the connectivity check. The advertisements go through the
// child MasterAdsController's chain of networks (a local test network, then the house ads).
// The connectivity check answers "connected" when no probe address ("connectivity.probeUrl")
// is set; with one it fetches it with a short time-out. Nothing here leaves the machine unless
// a probe address is set.
class MasterControl final : public Component, public SingleInstance<MasterControl> {
 public:
  // What a rewarded request gets from the stand-in network.
  enum class RewardedAnswer {
    Unavailable = 0,  // no video loads: the no-advertisement dialog, then false
    Granted = 1,      // a video is watched to the end: true on the next frame
    Skipped = 2,      // the player closes the video early: false on the next frame
  };

  // Seconds a rewarded request waits for a video before it gives up.
  static constexpr float kRewardedWait = 0.5f;
  // A new rewarded request is refused this long after a video started.
  static constexpr float kRewardedGap = 5;

  // The test network's rewarded fill (the "rewardedAd" step).
  RewardedAnswer rewardedAnswer = RewardedAnswer::Unavailable;
  // False: the platform reports no network at all (the "internet" step).
  bool networkReachable = true;
  // Read by the rewarded fallback; a failed check clears it.
  bool isConnected = true;
  bool isInit = false;
  MasterAdsController* adsController = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void Init();
  bool ShowInterstitialAd();
  void ShowBanner();
  void HideBanner();
  // The callback hears true once a video was watched to the end, false when none could be had.
  void ShowRewardedAd(std::function<void(bool)> rewardCallBack);
  void OnRewardedAd();
  void OnFail();
  // Reports whether the network answers; with useWaitingUI the please-wait cover may show, and
  // hiding it is the action's business.
  void CheckInternet(std::function<void(bool)> action, bool useWaitingUI);
  void CheckInternet();
  void SetInterstitialTimer(float seconds);
  // The network state at the end of Normal chapter `chapter`, for the premium-chapter figures:
  // from the chapter before the first premium one on, stored and sent as an event.
  void LogInternet(int chapter);
  bool CanPlayInterstitialAd() const;

  // The rewarded request as the screens make it: the connectivity check first, the please-wait
  // cover hidden again, no connection shows the no-advertisement dialog, else the video.
  void CheckedRewardedAd(std::function<void(bool)> rewardCallBack);

  // The no-advertisement dialog of the app controller.
  static void ShowNoAdsDialog();
  static void HidePleaseWait();

  nlohmann::json DumpState() const;

 private:
  Sequence Check(std::function<void(bool)> action, bool useWaitingUI);

  std::function<void(bool)> rewardCallBack_;
};

namespace ads {
// Rewarded requests go through the flow's service slot, which MasterControl fills when it is
// created (not granted while the slot is empty); the other calls go to MasterControl, and a
// connectivity check without it reports no connection.
void ShowRewardedAd(std::function<void(bool)> rewardCallBack);
void CheckedRewardedAd(std::function<void(bool)> rewardCallBack);
void CheckInternet(std::function<void(bool)> action, bool useWaitingUI);
void SetInterstitialTimer(float seconds);
}  // namespace ads

}  // namespace tellomi
