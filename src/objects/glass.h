#pragma once

#include <vector>

#include "platform/scene/component.h"

namespace tellomi {

class GlassController;
class Rigidbody2D;

// Impact energy of a contact: half the other body's mass times the squared relative speed.
float ImpactEnergy(const Collision2D& collision);

// Breakable glassware: a fall on the ground or spikes, or a hard enough knock by a stick, breaks
// it into pieces that fly on the way it was moving; lighter knocks only clink. The first time
// each kind is shown its hint shows with it. In a level that needs no figures, breaking wins.
class GlassController final : public Component {
 public:
  // The intact picture; its children 0 and 1 go when the glass breaks.
  GameObject* glass = nullptr;
  std::vector<GameObject*> listPiece;
  float force = 1;
  bool isBreak = false;
  Rigidbody2D* _rigid = nullptr;
  GameObject* tut = nullptr;
  bool isGlass = false;
  bool isTeaCup = false;
  bool isCup = false;
  bool isBottle = false;

  static constexpr size_t kPiecesUsed = 7;
  // A level that needs no figures is won outright when its glass breaks.
  static constexpr int kStarsForTheGoal = 3;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  // Breaks it along `motion`, its velocity as it met what broke it.
  void Break(Vec2 motion);
  void GlassBreak(Vec2 dir);
  void DisplayTut();
  void HideTut();
  // Wins the level when it needs no figures (breaking the glass is the goal).
  void WinIfNoneRequired();
};

// The glassware's body sensor.
class BodyController final : public Component {
 public:
  GlassController* glassController = nullptr;
  float minBreak = 1;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;
  void OnCollisionStay2D(const Collision2D& collision) override;
  float GetForce() const;
};

// The glassware's foot sensor.
class FootGlassController final : public Component {
 public:
  GlassController* glassController = nullptr;
  float minBreak = 1;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;
  float GetForce() const;
};

// A rigid rod that knocks audibly when it strikes something fast enough.
class StickController final : public Component {
 public:
  Rigidbody2D* _rigid = nullptr;
  float f = 0;
  float minBreak = 1;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;
};

}  // namespace tellomi
