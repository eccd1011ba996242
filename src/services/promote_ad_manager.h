#pragma once

#include "platform/scene/component.h"
#include "services/ads_adapter_base.h"

namespace tellomi {

class GameObject;

// The house advertisements of the cross-promotion, last in the chain: an interstitial is always
// there to show. The house banner needs a promoted game of the maker's list.
class PromoteAdManager final : public Component, public AdsAdapterBase {
 public:
  bool active = true;
  bool hasPromotedGame = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  const char* AdapterName() const override { return "house ads"; }
  void LoadBanner() override {}
  bool ShowBanner() override;
  void HideBanner() override;
  void LoadInterstitial() override;
  bool ShowInterstitial() override;
  bool IsInterstitialReady() override { return true; }
  void LoadRewardedVideo() override {}
  bool ShowRewardedVideo() override { return false; }

  bool IsCrossPromoShowing() const;
  void CloseInterAds();
};

// On the house interstitial itself: its close button.
class HouseAdPanel final : public Component {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override;
};

}  // namespace tellomi
