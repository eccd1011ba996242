#pragma once

#include <concepts>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"

namespace tellomi {

class Component;
class GameObject;

// A link field to a component of some type; the loader and cloner set it through this.
struct ComponentLinkSlot {
  std::function<Component*()> get;
  std::function<void(Component*)> set;
  std::function<bool(Component*)> accepts;  // is it the field's type
};

struct ObjectLinkSlot {
  std::function<GameObject*()> get;
  std::function<void(GameObject*)> set;
};

class FieldVisitor;

// The values a number field may take. Loading rejects a value outside it, naming the field.
struct FieldRange {
  double min;
  double max;
};

inline constexpr FieldRange kNonNegativeRange{0, 1e6};
inline constexpr FieldRange kCountRange{0, 2147483647};

// A list field, visited element by element.
class ListAdapter {
 public:
  virtual ~ListAdapter() = default;
  virtual size_t Size() const = 0;
  virtual void Resize(size_t n) = 0;
  virtual void VisitElement(size_t i, FieldVisitor& v) = 0;
};

// Every component declares its fields once, through one visitor, and that declaration serves
// loading, cloning and the readable dump.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  virtual void Visit(std::string_view name, bool& v) = 0;
  virtual void Visit(std::string_view name, int& v) = 0;
  virtual void Visit(std::string_view name, float& v) = 0;
  virtual void Visit(std::string_view name, std::string& v) = 0;
  virtual void Visit(std::string_view name, Vec2& v) = 0;
  virtual void Visit(std::string_view name, Vec3& v) = 0;
  virtual void Visit(std::string_view name, Color& v) = 0;
  virtual void VisitObject(std::string_view name, const ObjectLinkSlot& slot) = 0;
  virtual void VisitComponent(std::string_view name, const ComponentLinkSlot& slot) = 0;
  virtual void VisitList(std::string_view name, ListAdapter& list) = 0;
  // A nested record: `body` visits its fields with this visitor.
  virtual void VisitStruct(std::string_view name, const std::function<void()>& body) = 0;

  // After a ranged field was visited: the loader checks the values it read.
  virtual void CheckRange(std::string_view /*name*/, FieldRange /*range*/,
                          std::initializer_list<double> /*values*/) {}

  // Front end: v("speed", speed) for any supported field type.
  template <class T>
  void operator()(std::string_view name, T& value);
  // v("radius", radius, {0.001, 1e6}): a number, or each part of a vector, within the range.
  template <class T>
  void operator()(std::string_view name, T& value, FieldRange range);
};

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

template <class T>
concept HasFields = requires(T& t, FieldVisitor& v) { t.Fields(v); };

template <class T>
concept ComponentPointer =
    std::is_pointer_v<T> && std::derived_from<std::remove_pointer_t<T>, Component>;

template <class T>
ComponentLinkSlot MakeComponentSlot(T*& ref) {
  return ComponentLinkSlot{
      [&ref]() -> Component* { return ref; },
      [&ref](Component* c) { ref = c ? dynamic_cast<T*>(c) : nullptr; },
      [](Component* c) { return c != nullptr && dynamic_cast<T*>(c) != nullptr; }};
}

template <class E>
class ListOf final : public ListAdapter {
 public:
  explicit ListOf(std::vector<E>& v) : v_(v) {}
  size_t Size() const override { return v_.size(); }
  void Resize(size_t n) override { v_.resize(n); }
  void VisitElement(size_t i, FieldVisitor& visitor) override;

 private:
  std::vector<E>& v_;
};

}  // namespace detail

template <class E>
void VisitListField(FieldVisitor& v, std::string_view name, std::vector<E>& list);

template <class T>
void FieldVisitor::operator()(std::string_view name, T& value) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                std::is_same_v<T, std::string> || std::is_same_v<T, Vec2> ||
                std::is_same_v<T, Vec3> || std::is_same_v<T, Color>) {
    Visit(name, value);
  } else if constexpr (std::is_enum_v<T>) {
    int tmp = static_cast<int>(value);
    Visit(name, tmp);
    value = static_cast<T>(tmp);
  } else if constexpr (std::is_same_v<T, double>) {
    float tmp = static_cast<float>(value);
    Visit(name, tmp);
    value = tmp;
  } else if constexpr (std::is_same_v<T, GameObject*>) {
    VisitObject(name, ObjectLinkSlot{[&value] { return value; },
                                     [&value](GameObject* g) { value = g; }});
  } else if constexpr (detail::ComponentPointer<T>) {
    VisitComponent(name, detail::MakeComponentSlot(value));
  } else if constexpr (detail::IsVector<T>::value) {
    VisitListField(*this, name, value);
  } else if constexpr (detail::HasFields<T>) {
    VisitStruct(name, [this, &value] { value.Fields(*this); });
  } else {
    static_assert(sizeof(T) == 0, "unsupported field type");
  }
}

template <class T>
void FieldVisitor::operator()(std::string_view name, T& value, FieldRange range) {
  (*this)(name, value);
  if constexpr (std::is_same_v<T, Vec2>) {
    CheckRange(name, range, {value.x, value.y});
  } else if constexpr (std::is_same_v<T, Vec3>) {
    CheckRange(name, range, {value.x, value.y, value.z});
  } else {
    static_assert(std::is_arithmetic_v<T>, "a range needs a number or a vector");
    CheckRange(name, range, {static_cast<double>(value)});
  }
}

// Lists: std::vector of any supported element type.
template <class E>
void VisitListField(FieldVisitor& v, std::string_view name, std::vector<E>& list) {
  detail::ListOf<E> adapter(list);
  v.VisitList(name, adapter);
}

template <class E>
void detail::ListOf<E>::VisitElement(size_t i, FieldVisitor& visitor) {
  if constexpr (std::is_same_v<E, bool>) {
    // vector<bool> has no references; go through a temporary.
    bool tmp = v_[i];
    visitor("", tmp);
    v_[i] = tmp;
  } else if constexpr (std::is_same_v<E, GameObject*>) {
    std::vector<E>* vec = &v_;
    visitor.VisitObject("", ObjectLinkSlot{[vec, i] { return (*vec)[i]; },
                                           [vec, i](GameObject* g) { (*vec)[i] = g; }});
  } else if constexpr (ComponentPointer<E>) {
    using C = std::remove_pointer_t<E>;
    std::vector<E>* vec = &v_;
    visitor.VisitComponent(
        "", ComponentLinkSlot{
                [vec, i]() -> Component* { return (*vec)[i]; },
                [vec, i](Component* c) { (*vec)[i] = c ? dynamic_cast<C*>(c) : nullptr; },
                [](Component* c) { return c != nullptr && dynamic_cast<C*>(c) != nullptr; }});
  } else {
    visitor("", v_[i]);
  }
}

}  // namespace tellomi
