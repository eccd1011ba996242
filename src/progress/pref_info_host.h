#pragma once

#include "platform/scene/component.h"
#include "progress/pref_info.h"

namespace tellomi {

// The scene object that carries the progress service: scene files name it "PrefInfo1".
class PrefInfo1Host final : public Component {
 public:
  void Awake() override { pref_.Awake(); }
  void OnDestroy() override { pref_.OnDestroy(); }

  PrefInfo1& Pref() { return pref_; }

 private:
  PrefInfo1 pref_;
};

}  // namespace tellomi
