/*
 * Keeps one node's place in the scene tree, its effective active state and its components.
 * Ownership runs down through children_, while childView_ mirrors it with raw pointers in the same
 * order, so DetachChild and AttachChild edit both lists together. SetActive and SetParent finish
 * in UpdateActiveInHierarchy, which carries a change down the subtree and reports it to the scene.
 * The hooks run from there may call back into this object, so the loops around them recheck state
 * as they go.
 */
#include "platform/scene/game_object.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"

namespace tellomi {

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() {
  // Children first, so that none outlives its parent's transform.
  children_.clear();
  childView_.clear();
  components_.clear();
}

void GameObject::SetLayer(int layer) {
  // A rejected value leaves the old layer in place, so layer_ stays within 0 to 31 and can index a
  // bit of a 32-bit LayerMask.
  if (layer < 0 || layer >= kLayerCount) {
    LogWarn("layer {} out of range on '{}'", layer, Path());
    return;
  }
  layer_ = layer;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // A destroyed object records the flag but is not activated, so no Awake or OnEnable runs on it
  // while it waits for the commit. Switching it off still goes through.
  if (destroyed_ && active) return;
  UpdateActiveInHierarchy(parent_ && parent_->activeInHierarchy_);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  bool now = parentActive && activeSelf_;
  // An unchanged state ends the walk here. A child with activeSelf_ false stays inactive when its
  // parent switches on, so nothing below it needs a visit.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Iterates a copy, because hooks may attach, detach or reorder children and that would
  // invalidate iterators into childView_.
  std::vector<GameObject*> children = childView_;
  if (now) {
    scene_->OnObjectActivated(this);
    for (GameObject* child : children) {
      // A hook may have switched us off again, or moved the child away.
      if (!activeInHierarchy_) return;
      if (child->parent_ == this) child->UpdateActiveInHierarchy(true);
    }
  } else {
    scene_->OnObjectDeactivated(this);
    for (GameObject* child : children)
      if (child->parent_ == this) child->UpdateActiveInHierarchy(false);
  }
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (!parent) parent = scene_->Root();
  if (parent == parent_) return;
  if (parent->IsChildOf(this)) {
    LogError("cannot move '{}' under its own descendant '{}'", Path(), parent->Path());
    return;
  }
  // World values are read while the old parent link still stands, so that they can be restored
  // under the new one.
  Vec3 worldPos = transform_.Position();
  float worldRot = transform_.RotationZ();
  Vec3 lossy = transform_.LossyScale();
  std::unique_ptr<GameObject> self = parent_ ? parent_->DetachChild(this) : nullptr;
  if (!self) {
    LogError("'{}' has no owner to move it from", name_);
    return;
  }
  parent->AttachChild(std::move(self));
  if (worldPositionStays) {
    transform_.SetPosition(worldPos);
    transform_.SetRotationZ(worldRot);
    Vec3 ps = parent->GetTransform().LossyScale();
    // A world scale of 6 under a parent scale of 2 gives a local 3. A zero parent scale skips the
    // division and leaves 6.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    Vec3 local = transform_.LocalScale();
    transform_.SetLocalScale({div(lossy.x, ps.x), div(lossy.y, ps.y), local.z});
  } else {
    transform_.MarkDirty();
  }
  // Moving between two active parents changes nothing here and runs no hooks. Moving from an
  // inactive parent to an active one activates the subtree.
  UpdateActiveInHierarchy(parent->activeInHierarchy_);
}

// Hands ownership to the caller, who must attach the result again or the subtree is freed. Null
// when `child` is not a direct child.
std::unique_ptr<GameObject> GameObject::DetachChild(GameObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<GameObject> owned = std::move(*it);
  children_.erase(it);
  std::erase(childView_, child);
  owned->parent_ = nullptr;
  return owned;
}

void GameObject::AttachChild(std::unique_ptr<GameObject> child, int index) {
  child->parent_ = this;
  GameObject* raw = child.get();
  // The default of -1 means append, as does an index past the end.
  if (index < 0 || index > static_cast<int>(children_.size())) index = children_.size();
  children_.insert(children_.begin() + index, std::move(child));
  childView_.insert(childView_.begin() + index, raw);
  raw->transform_.MarkDirty();
}

int GameObject::SiblingIndex() const {
  if (!parent_) return 0;
  auto& v = parent_->childView_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void GameObject::SetSiblingIndex(int index) {
  if (!parent_) return;
  GameObject* p = parent_;
  auto self = p->DetachChild(this);
  // The size is read after the detach. Moving A in A, B, C to index 3 clamps to 2, which gives B,
  // C, A; SetAsLastSibling relies on this.
  p->AttachChild(std::move(self), std::clamp(index, 0, static_cast<int>(p->children_.size())));
}

void GameObject::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    // For "House/Door", part is "House" and path becomes "Door". The first living child with a
    // matching name is taken without backtracking, so a later sibling of the same name is not
    // tried.
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const GameObject* next = nullptr;
    for (GameObject* child : cur->childView_)
      if (!child->destroyed_ && child->name_ == part) {
        next = child;
        break;
      }
    cur = next;
  }
  return const_cast<GameObject*>(cur);
}

std::string GameObject::Path() const {
  std::string path = name_;
  // Stops before the node that has no parent, so the root's name stays out of the path.
  for (const GameObject* p = parent_; p && p->parent_; p = p->parent_) path = p->name_ + "/" + path;
  return path;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->object_ = this;
  // The component is stored before it is activated, so its Awake can already find it through the
  // object. On an inactive object, Awake waits for the first activation.
  components_.push_back(std::move(component));
  scene_->Register(raw);
  if (activeInHierarchy_) scene_->ActivateComponent(raw);
  return raw;
}

bool GameObject::Answers(std::string_view method) const {
  for (const auto& c : components_)
    if (!c->destroyed_ && c->Answers(method)) return true;
  return false;
}

bool GameObject::SendMessage(std::string_view method, const MessageArg& arg) {
  bool any = false;
  // Indexes and rereads the size because a called method may add components and reallocate the
  // vector. Such additions receive the message too.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->destroyed_ && c->Call(method, arg)) any = true;
  }
  return any;
}

}  // namespace tellomi
