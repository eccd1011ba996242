#pragma once

#include "platform/scene/component.h"

namespace tellomi {

class LineRenderer;
class Transform;

// One beam cast: a 100-unit ray from `from`'s position along its local right axis against the
// layers of `mask` (triggers included, so figures are hit). A figure hit is passed to KillHuman;
// the beam is drawn to the first hit, which shields whatever lies behind it. Returns whether
// something was hit.
bool CastBeam(Transform& from, int mask, LineRenderer* line);

// A beam that is always on; it kills every frame it touches a figure.
class Laser final : public Component {
 public:
  static constexpr float kBeamLength = 100;

  Transform* trans = nullptr;
  // Layers the beam can hit and stops at (level data).
  int obstanceMask = 0;
  LineRenderer* laser = nullptr;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
};

// A beam on a timer: hidden for `delayTime` after the object is enabled, then on for `onTime`,
// off for `offTime`, on again, and so on. Only frames of an on phase cast and kill.
class LaserDelay final : public Component {
 public:
  Transform* trans = nullptr;
  int obstanceMask = 0;
  LineRenderer* laser = nullptr;
  float delayTime = 0;
  float offTime = 2;
  float onTime = 2;
  float currentTime = 0;
  bool isDelay = true;
  bool isOn = false;

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void Update() override;

 private:
  void SwitchOn();
  void ShowLine(bool shown);
};

// Scrolls a beam's texture along the beam.
class LaserLine final : public Component {
 public:
  LineRenderer* laserMaterial = nullptr;
  // Texture offset per second.
  Vec2 laserSpeed;

  void Fields(FieldVisitor& v) override;
  void Update() override;
};

}  // namespace tellomi
