/*
 * Queues pointer and key events and replays them in BeginFrame, which updates the pointer and key
 * state and calls the handlers. A press is offered to the pointer targets from the top down, then
 * to the world picker. The object found stays in pressed_ so that the release reaches it too.
 * Targets and pressed_ are raw pointers, and Forget clears them when a component goes.
 */
#include "platform/input/input.h"

#include <algorithm>

#include "platform/view/camera.h"

namespace tellomi {

void InputSystem::QueuePointerDown(Vec2 screen) { queue_.push_back({Kind::Down, screen}); }
void InputSystem::QueuePointerUp(Vec2 screen) { queue_.push_back({Kind::Up, screen}); }
void InputSystem::QueuePointerMove(Vec2 screen) { queue_.push_back({Kind::Move, screen}); }
void InputSystem::QueueKey(Key key) { queue_.push_back({Kind::Key, {}, key}); }
void InputSystem::QueuePressOn(GameObject* object, Vec2 screen) {
  queue_.push_back({Kind::PressOn, screen, Key::Unknown, object});
}

void InputSystem::AddPointerTarget(PointerTarget* t) { targets_.push_back(t); }
void InputSystem::RemovePointerTarget(PointerTarget* t) { std::erase(targets_, t); }

// Needs the component and its object still alive. Losing any one component of the pressed object
// ends the press, so no release is delivered to it.
void InputSystem::Forget(Component* c) {
  if (auto* t = dynamic_cast<PointerTarget*>(c)) RemovePointerTarget(t);
  if (pressed_ == &c->Object()) pressed_ = nullptr;
}

Vec2 InputSystem::PointerWorldPosition() const {
  Camera* cam = Camera::Main();
  return cam ? cam->ScreenToWorld(pointer_) : pointer_;
}

bool InputSystem::GetKeyDown(Key key) const {
  return std::find(keysThisFrame_.begin(), keysThisFrame_.end(), key) != keysThisFrame_.end();
}

GameObject* InputSystem::Pick(Vec2 screen) {
  // Sorts a copy, so targets_ keeps its registration order, which decides between equals: orders
  // 5, 10, 5 are asked as 10, first 5, second 5.
  std::vector<PointerTarget*> order = targets_;
  std::stable_sort(order.begin(), order.end(), [](PointerTarget* a, PointerTarget* b) {
    return a->PointerOrder() > b->PointerOrder();
  });
  for (PointerTarget* t : order) {
    GameObject* o = t->PointerObject();
    if (!o || !o->ActiveInHierarchy()) continue;
    // The first hit ends the search. A target that does not block gives null here, so the world
    // picker is not asked either.
    if (t->HitTest(screen)) return t->BlocksPointer() ? o : nullptr;
  }
  if (!picker_) return nullptr;
  Camera* cam = Camera::Main();
  return picker_(cam ? cam->ScreenToWorld(screen) : screen);
}

void InputSystem::Deliver(GameObject* o, bool down, Vec2 screen) {
  Camera* cam = Camera::Main();
  PointerEvent ev{screen, cam ? cam->ScreenToWorld(screen) : screen};
  // By index: a handler may add components.
  for (size_t i = 0; i < o->Components().size(); ++i) {
    Component* c = o->Components()[i].get();
    if (!c->IsActiveAndEnabled()) continue;
    if (down)
      c->OnPointerDown(ev);
    else
      c->OnPointerUp(ev);
  }
}

void InputSystem::BeginFrame(Scene&) {
  std::vector<Event> events;
  // Emptied before any handler runs: events queued by a handler wait for the next frame and cannot
  // disturb the loop below.
  events.swap(queue_);
  if (observer_) {
    std::vector<SeenEvent> seen;
    for (const Event& e : events) {
      using T = SeenEvent::Type;
      // PressOn is reported as a plain Down at its screen point, without its object.
      const T type = e.kind == Kind::Move ? T::Move
                     : e.kind == Kind::Up ? T::Up
                     : e.kind == Kind::Key ? T::Key
                                           : T::Down;
      seen.push_back({type, e.screen, e.key});
    }
    observer_(seen);
  }
  for (const Event& e : events) {
    switch (e.kind) {
      case Kind::Move:
        pointer_ = e.screen;
        break;
      case Kind::Key:
        keysThisFrame_.push_back(e.key);
        break;
      case Kind::Down:
      case Kind::PressOn: {
        pointer_ = e.screen;
        held_ = true;
        GameObject* hit = e.kind == Kind::PressOn ? e.object : Pick(e.screen);
        // The object of a PressOn may have been destroyed while the event waited in the queue.
        if (hit && hit->IsDestroyed()) hit = nullptr;
        // Set before Deliver, so handlers can already read PressedObject. An object without
        // components has nothing to receive the press.
        pressed_ = hit && !hit->Components().empty() ? hit : nullptr;
        if (pressed_) Deliver(pressed_, true, e.screen);
        break;
      }
      case Kind::Up: {
        pointer_ = e.screen;
        held_ = false;
        // The release goes to whatever took the press, wherever the pointer is now.
        GameObject* target = pressed_;
        // Cleared before the delivery, so release handlers see no current press.
        pressed_ = nullptr;
        if (target && !target->IsDestroyed()) Deliver(target, false, e.screen);
        break;
      }
    }
  }
}

void InputSystem::EndFrame(Scene&) { keysThisFrame_.clear(); }

}  // namespace tellomi
