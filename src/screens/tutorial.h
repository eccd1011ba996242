#pragma once

#include <string_view>

#include "platform/scene/component.h"
#include "screens/framework/panel.h"

namespace tellomi {

// The drag hint: a ring that turns and a hand sliding to and fro between x = ±(offset − 1).
// Speeds are per frame, as the hint was tuned.
class TutController final : public Component {
 public:
  GameObject* circle = nullptr;
  GameObject* finger = nullptr;
  // Not moved by the code.
  GameObject* muiten = nullptr;
  int angle = 2;
  float offset = 2;
  // Written, not read.
  Vec3 offsetVector;
  float speed = 0.03f;
  bool moveLeft = true;
  bool rot = true;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Update() override;

  void ResetTut();
};

// A ring that turns by `angle` degrees every frame.
class CircleTutAnim final : public Component {
 public:
  int angle = 2;

  void Fields(FieldVisitor& v) override { v("angle", angle); }
  void Update() override;
};

// Marks a level's tutorial objects.
class Tutorial final : public Component {};

// The first level's hint pop-up.
class tutlv1Panel final : public PanelInterface {
 public:
  void ClosePanel() override;
};

}  // namespace tellomi
