#pragma once

#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"
#include "screens/framework/panel.h"

namespace tellomi {

namespace ui {
class Text;
}
class Animator;

// Coin icons flying along a curve from point0 past point1 into the counter at point2, one
// launched every timeDelay seconds. Each arrival adds one to the counter (see Coin).
class CoinController final : public Component, public SingleInstance<CoinController> {
 public:
  static constexpr int kNumPoint = 50;

  GameObject* point0 = nullptr;
  GameObject* point1 = nullptr;
  GameObject* point2 = nullptr;
  int numPoint = kNumPoint;
  std::vector<Vec3> position;
  // Seconds of one coin's flight.
  float time = 0.8f;
  // The icons that fly, tagged "CoinUI"; at least 15.
  std::vector<GameObject*> listCoin;
  float timeDelay = 0.08f;
  int numberOfCoin = 0;
  bool move = false;
  float timeMoveCoin = 0;
  int currentCoint = 0;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;
  void OnDisable() override;
  void Update() override;

  // A burst of `coin` flying coins; more than the icons held fly as many as there are.
  void ActiveEffect(int coin);
  void MoveCoin(int x);
  // Point i − 1 = B(i / numPoint), i = 1 … numPoint, on the points' current world positions.
  void CalculatePath();
  // The flight ends on this counter: point2 follows it and its Coin writes `text`.
  void SetCounter(GameObject* counter, ui::Text* text);

  static Vec3 CalculateQuadraticBeziedPoint(float t, Vec3 p0, Vec3 p1, Vec3 p2);
};

// The win panel's coin counter. Its trigger area takes the flying coins in: each adds one to the
// level controller's counter and is put back, hidden, for the next burst.
class Coin final : public Component {
 public:
  ui::Text* coinText = nullptr;
  // Held, not used by the rules.
  std::vector<GameObject*> listCoin;
  Animator* anim = nullptr;

  void Fields(FieldVisitor& v) override;
  void OnTriggerEnter2D(Collider2D* other) override;

  // What an arriving coin does; also the entry for tests.
  void Arrive(GameObject& coin);
  // Adds coins to the level controller's counter and shows it.
  void Count(int coins);
};

// A decorative coin that wanders once along a wavy 100-point path.
class Node final : public Component {
 public:
  GameObject* start1 = nullptr;
  GameObject* start2 = nullptr;
  GameObject* start3 = nullptr;
  GameObject* end1 = nullptr;
  GameObject* end2 = nullptr;
  GameObject* end3 = nullptr;
  int numPoint = 50;
  std::vector<Vec3> position;
  float time = 3;

  void Fields(FieldVisitor& v) override;
  void Awake() override;

  // The two halves from a drawn offset `r` in [−2, 2].
  void CalculatePath(float r);
};

// The coins notice; closing it opens the shop's coin page.
class Noticoin final : public PanelInterface {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override;
  void ClosePanel() override;
  void OnClose();
};

// Keeps a world object on the screen spot of a user-interface element, so world things (the
// flying coins, their target) meet the counter drawn by the interface.
class FollowUiElement final : public Component {
 public:
  GameObject* target = nullptr;
  // World units added after the conversion.
  Vec2 offset;

  void Fields(FieldVisitor& v) override;
  void OnEnable() override { Follow(); }
  void Update() override { Follow(); }
  void Follow();
};

// The other way round: a user-interface picture drawn where a world object is, shown while that
// object is. The flying coins are world objects (their arrival is a trigger), and the panels
// would hide them; their pictures fly on top as interface images.
class FollowWorldObject final : public Component {
 public:
  GameObject* target = nullptr;

  void Fields(FieldVisitor& v) override { v("target", target); }
  void LateUpdate() override { Follow(); }
  void Follow();
};

}  // namespace tellomi
