#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "level/level_data.h"
#include "platform/scene/component.h"
#include "screens/framework/interfaces.h"

namespace tellomi {

class ButtonManager;

// A selectable button owned by a ButtonManager's list (chapter cards, level buttons).
class ButtonAbstract : public Component, public ICleanable {
 public:
  // The object the button animates; set by Init.
  GameObject* _transform = nullptr;
  ButtonManager* manager = nullptr;
  ButtonAbstract* next = nullptr;
  ButtonAbstract* previous = nullptr;
  // The level list given by SetUp; not owned.
  const Data* data = nullptr;
  bool isInit = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  virtual void Init(ButtonManager* owner) = 0;
  virtual void SetUp(const Data& levels) = 0;
  virtual void Refresh() = 0;
  // The button click.
  virtual void Sfx();
  // Tells the manager this button was chosen.
  virtual void OnSelected();
};

// The list of buttons under `content`, in display order, and what choosing one means.
class ButtonManager : public Component, public ICleanable {
 public:
  GameObject* content = nullptr;
  GameObject* _transform = nullptr;
  // Managers of the next and the previous screen of a drill-down.
  ButtonManager* next = nullptr;
  ButtonManager* previous = nullptr;
  const Data* data = nullptr;
  std::vector<ButtonAbstract*> list;
  bool isInit = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  virtual void Init() = 0;
  virtual void SetUp(const Data& levels) = 0;
  virtual void Refresh() = 0;
  virtual void OnSelected(ButtonAbstract* button) = 0;
  virtual void Active();
  virtual void Deactive();
  void Show() { Active(); }
  void Hide() { Deactive(); }

 protected:
  // The shared Init: once only; every child of `content` that carries a button of the manager's
  // type (`take` answers it, or null) is initialised and listed; a child that throws is logged
  // and skipped. Neighbours are linked with the last button's next wrapping to the first.
  void BuildList(const std::function<ButtonAbstract*(GameObject& child)>& take);
};

}  // namespace tellomi
