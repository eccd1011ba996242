#pragma once

#include "platform/scene/component.h"

namespace tellomi {

// Lays out the premium chapters once when the game starts, from the stored first premium
// chapter. The advertisement facade takes this over when it lands (its Init does the same).
class ChapterLayoutAtStart final : public Component {
 public:
  void Start() override;
};

}  // namespace tellomi
