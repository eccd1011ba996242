#pragma once

#include "platform/scene/component.h"

namespace tellomi {

class RopeController;

// On the object whose collider the player presses to drag the rope. A press while a figure
// slides is ignored; every release still reaches the rope, even one after an ignored press.
class RopeMove final : public Component {
 public:
  RopeController* ropeController = nullptr;

  void Fields(FieldVisitor& v) override { v("ropeController", ropeController); }
  void Start() override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;

 private:
  RopeController* Rope();
};

// On the rope's head: forwards its trigger's overlaps (in practice the rescue zone) to the rope,
// on the first and on every further physics step of an overlap.
class RopeHead final : public Component {
 public:
  RopeController* ropeController = nullptr;

  void Fields(FieldVisitor& v) override { v("ropeController", ropeController); }
  void Start() override;
  void OnTriggerEnter2D(Collider2D* other) override;
  void OnTriggerStay2D(Collider2D* other) override;
  void OnTriggerExit2D(Collider2D* other) override;

 private:
  RopeController* Rope();
};

}  // namespace tellomi
