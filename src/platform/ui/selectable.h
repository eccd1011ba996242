#pragma once

#include <functional>
#include <vector>

#include "platform/ui/image.h"
#include "platform/ui/ui_element.h"

namespace tellomi::ui {

// A control pressed with the pointer: tints its graphic by state, shrinks a little while held,
// and clicks on a release inside after a press inside. A press handed to the object directly
// (not on its rect) clicks wherever it is released. A drag that scrolls a list around it cancels
// the click. When not interactable it takes no presses but still hides what is under it.
class Selectable : public UiElement {
 public:
  bool interactable = true;
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float pressedScale = 0.95f;
  // Tinted by state; an Image on the same object when not set.
  Graphic* targetGraphic = nullptr;

  void Fields(FieldVisitor& v) override;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  bool BlocksPointer() const override { return interactable; }

  bool IsPressed() const { return pressed_; }
  void SetInteractable(bool on);

  void AddPressListener(std::function<void()> fn) { pressListeners_.push_back(std::move(fn)); }
  void AddReleaseListener(std::function<void()> fn) { releaseListeners_.push_back(std::move(fn)); }

 protected:
  virtual void OnClick() {}
  void RefreshTint();
  Graphic* TargetGraphic() const;

 private:
  void EndPress();

  std::vector<std::function<void()>> pressListeners_;
  std::vector<std::function<void()>> releaseListeners_;
  bool pressed_ = false;
  bool pressInside_ = false;
  bool pointerInside_ = false;
  Vec3 restScale_{1, 1, 1};
};

// Fires onClick (methods by name) and the click listeners.
class Button : public Selectable {
 public:
  std::vector<UiCall> onClick;

  void Fields(FieldVisitor& v) override {
    Selectable::Fields(v);
    v("onClick", onClick);
  }
  bool Call(std::string_view method, const MessageArg& arg) override;
  void NamedCalls(std::vector<NamedCall>& out) override {
    ListUiCalls(onClick, Object(), "onClick", out);
  }

  void AddClickListener(std::function<void()> fn) { clickListeners_.push_back(std::move(fn)); }
  void RemoveClickListeners() { clickListeners_.clear(); }
  // What a click does, without the pointer.
  void Click();

 protected:
  void OnClick() override { Click(); }

 private:
  std::vector<std::function<void()>> clickListeners_;
};

// An on/off switch: a click flips isOn, shows `graphic` while on and fires onValueChanged (the
// message argument's integer is 1 for on).
class Toggle : public Selectable {
 public:
  bool isOn = false;
  GameObject* graphic = nullptr;
  std::vector<UiCall> onValueChanged;

  void Fields(FieldVisitor& v) override {
    Selectable::Fields(v);
    v("isOn", isOn);
    v("graphic", graphic);
    v("onValueChanged", onValueChanged);
  }
  void NamedCalls(std::vector<NamedCall>& out) override {
    ListUiCalls(onValueChanged, Object(), "onValueChanged", out);
  }
  void OnEnable() override;

  void SetIsOn(bool on);
  void AddValueChangedListener(std::function<void(bool)> fn) {
    listeners_.push_back(std::move(fn));
  }

 protected:
  void OnClick() override { SetIsOn(!isOn); }

 private:
  void ShowGraphic();
  std::vector<std::function<void(bool)>> listeners_;
};

}  // namespace tellomi::ui
