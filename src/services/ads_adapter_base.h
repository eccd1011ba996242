#pragma once

#include "services/ads_controller.h"

namespace tellomi {

// What every adapter keeps: its controller and the next adapter of the chain.
class AdsAdapterBase : public IAdsController {
 public:
  void Init(MasterAdsController* ctr) override { masterAdsController = ctr; }
  MasterAdsController* masterAdsController = nullptr;
};

}  // namespace tellomi
