/*
 * Shared behaviour of selectable buttons and the manager that lists them. BuildList walks the
 * children of content, has each accepted button initialise itself against the manager, then links
 * the listed ones as neighbours. A chosen button passes itself to the manager, whose own
 * OnSelected decides what the choice means.
 */
#include "screens/framework/button_manager.h"

#include <exception>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "presentation/sound_manager.h"

namespace tellomi {

void ButtonAbstract::Fields(FieldVisitor& v) {
  v("_transform", _transform);
  v("manager", manager);
  v("next", next);
  v("previous", previous);
  v("isInit", isInit);
}

bool ButtonAbstract::Call(std::string_view method, const MessageArg& arg) {
  // With arg.probe set, the || stops before the call, so a probe learns that the name is handled
  // without running anything.
  if (method == "Sfx") return arg.probe || (Sfx(), true);
  if (method == "OnSelected") return arg.probe || (OnSelected(), true);
  if (method == "Refresh") return arg.probe || (Refresh(), true);
  if (method == "Clean") return arg.probe || (Clean(), true);
  return Component::Call(method, arg);
}

void ButtonAbstract::Sfx() {
  if (SoundManager* sound = SoundManager::Instance()) sound->ButtonSfx();
}

void ButtonAbstract::OnSelected() {
  LogInfo("selected {} (manager missing: {})", Object().Name(), manager == nullptr);
  if (manager) manager->OnSelected(this);
}

void ButtonManager::Fields(FieldVisitor& v) {
  v("content", content);
  v("_transform", _transform);
  v("next", next);
  v("previous", previous);
  v("list", list);
  v("isInit", isInit);
}

bool ButtonManager::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Init") return arg.probe || (Init(), true);
  if (method == "Refresh") return arg.probe || (Refresh(), true);
  if (method == "Clean") return arg.probe || (Clean(), true);
  if (method == "Active") return arg.probe || (Active(), true);
  if (method == "Deactive") return arg.probe || (Deactive(), true);
  if (method == "Show") return arg.probe || (Show(), true);
  if (method == "Hide") return arg.probe || (Hide(), true);
  return Component::Call(method, arg);
}

void ButtonManager::Active() {
  Object().SetActive(true);
}

void ButtonManager::Deactive() {
  Object().SetActive(false);
}

void ButtonManager::BuildList(const std::function<ButtonAbstract*(GameObject& child)>& take) {
  if (isInit) return;
  // Set before content is checked, so a manager without content warns once and later calls do not
  // retry.
  isInit = true;
  if (!content) {
    LogWarn("{}: no content to list buttons from", Object().Path());
    return;
  }
  for (size_t i = 0; i < content->ChildCount(); ++i) {
    GameObject* child = content->Child(i);
    ButtonAbstract* button = child ? take(*child) : nullptr;
    if (!button) continue;
    try {
      button->Init(this);
      // Reached only when Init returns, so a button that throws never becomes a neighbour.
      list.push_back(button);
    } catch (const std::exception& e) {
      LogError("{}: button {} not set up: {}", Object().Path(), child->Name(), e.what());
    }
  }
  // A second pass, because the wrap needs the final size. With three buttons next runs 0 to 1, 1
  // to 2, 2 to 0, while previous of button 0 is null; a lone button is its own next.
  for (size_t i = 0; i < list.size(); ++i) {
    list[i]->previous = i > 0 ? list[i - 1] : nullptr;
    list[i]->next = list[(i + 1) % list.size()];
  }
}

}  // namespace tellomi
