#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace tellomi {

class Scene;

// A node of the scene tree. Parents own their children; components are owned by their object.
class GameObject {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Scene& GetScene() const { return *scene_; }
  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer);

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool IsDestroyed() const { return destroyed_; }

  // Null at the top level.
  GameObject* Parent() const { return parent_ && parent_->parent_ ? parent_ : nullptr; }
  // Moves this object under `parent` (null: the scene's top level). With worldPositionStays the
  // world position, rotation and scale are kept, otherwise the local ones.
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  const std::vector<GameObject*>& Children() const { return childView_; }
  size_t ChildCount() const { return childView_.size(); }
  GameObject* Child(size_t index) const {
    return index < childView_.size() ? childView_[index] : nullptr;
  }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const GameObject* ancestor) const;  // true for itself too

  // Direct child by name; "a/b" walks down. Inactive children are found; destroyed are not.
  GameObject* Find(std::string_view path) const;
  // Path from the scene's top level, "House/Door".
  std::string Path() const;

  Component* AddComponent(std::unique_ptr<Component> component);
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (GameObject* child : childView_)
      if (!child->destroyed_)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

  // Calls the named method on every component that has it; false when none did.
  bool SendMessage(std::string_view method, const MessageArg& arg = {});
  // Whether some component would answer SendMessage(method); nothing runs.
  bool Answers(std::string_view method) const;

 private:
  friend class Scene;
  friend class Component;

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (GameObject* child : childView_)
      if (!child->destroyed_) child->CollectInChildren<T>(out, includeInactive);
  }

  std::unique_ptr<GameObject> DetachChild(GameObject* child);
  void AttachChild(std::unique_ptr<GameObject> child, int index = -1);
  void UpdateActiveInHierarchy(bool parentActive);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyed_ = false;
  bool awoken_ = false;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<GameObject*> childView_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_;
};

template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}

}  // namespace tellomi
