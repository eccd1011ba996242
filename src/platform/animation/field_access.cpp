/*
 * Reads or writes a single component field by running a visitor over the component's Fields()
 * declaration. Each public function builds a FieldAccessor with an operation, a field name and a
 * channel, loads the value to write if there is one, lets the component visit it, and returns the
 * result the visitor recorded. The overload that runs is picked by the field's declared type, and
 * it decides whether operation and channel fit that type.
 */
#include "platform/animation/field_access.h"

#include <cmath>

#include "platform/scene/game_object.h"

namespace tellomi {
namespace {

// Visits the declaration once and touches only the field with the wanted name. Nested records
// and lists are not entered: a curve names top-level fields.
class FieldAccessor final : public FieldVisitor {
 public:
  enum class Op { GetNumber, SetNumber, GetColour, SetColour, SetText };

  // The name is held as a view, so the caller's text must outlive the accessor; the functions
  // below use it only within one call.
  FieldAccessor(Op op, std::string_view field, char channel)
      : op_(op), field_(field), channel_(channel) {}

  float number = 0;
  Color colour;
  const std::string* text = nullptr;
  // Stays NoField unless some visit matches the name, which is how a misspelt field is told from
  // one of the wrong type.
  FieldAccess result = FieldAccess::NoField;

  void Visit(std::string_view name, bool& v) override {
    // Match has to come first: Scalar records a result, so running it for other fields would
    // overwrite the outcome.
    if (Match(name) && Scalar()) {
      if (op_ == Op::SetNumber)
        v = number > 0.5f;
      else
        number = v ? 1.0f : 0.0f;
    }
  }
  void Visit(std::string_view name, int& v) override {
    if (Match(name) && Scalar()) {
      // Rounds to the nearest integer, halves away from zero: 2.5 writes 3 and -2.5 writes -3.
      if (op_ == Op::SetNumber)
        v = static_cast<int>(std::lround(number));
      else
        number = static_cast<float>(v);
    }
  }
  void Visit(std::string_view name, float& v) override {
    if (Match(name) && Scalar()) {
      if (op_ == Op::SetNumber)
        v = number;
      else
        number = v;
    }
  }
  void Visit(std::string_view name, std::string& v) override {
    if (!Match(name)) return;
    if (op_ != Op::SetText || channel_) return Wrong();
    v = *text;
    result = FieldAccess::Done;
  }
  // A vector is reached one number at a time; without a channel the answer is WrongType.
  void Visit(std::string_view name, Vec2& v) override {
    if (!Match(name)) return;
    if (channel_ == 'x')
      Channel(v.x);
    else if (channel_ == 'y')
      Channel(v.y);
    else
      Wrong();
  }
  void Visit(std::string_view name, Vec3& v) override {
    if (!Match(name)) return;
    if (channel_ == 'x')
      Channel(v.x);
    else if (channel_ == 'y')
      Channel(v.y);
    else if (channel_ == 'z')
      Channel(v.z);
    else
      Wrong();
  }
  void Visit(std::string_view name, Color& v) override {
    if (!Match(name)) return;
    switch (channel_) {
      case 'r':
        return Channel(v.r);
      case 'g':
        return Channel(v.g);
      case 'b':
        return Channel(v.b);
      case 'a':
        return Channel(v.a);
      // No channel means the whole colour, handled after the switch; only the two colour
      // operations may use it.
      case 0:
        break;
      default:
        return Wrong();
    }
    if (op_ == Op::SetColour)
      v = colour;
    else if (op_ == Op::GetColour)
      colour = v;
    else
      return Wrong();
    result = FieldAccess::Done;
  }
  void VisitObject(std::string_view name, const ObjectLinkSlot&) override {
    if (Match(name)) Wrong();
  }
  void VisitComponent(std::string_view name, const ComponentLinkSlot&) override {
    if (Match(name)) Wrong();
  }
  void VisitList(std::string_view name, ListAdapter&) override {
    if (Match(name)) Wrong();
  }
  void VisitStruct(std::string_view name, const std::function<void()>&) override {
    if (Match(name)) Wrong();
  }

 private:
  // The first field with the name wins. After that done_ turns away later visits, so a repeated
  // name cannot change the value or the result.
  bool Match(std::string_view name) {
    if (done_ || name != field_) return false;
    done_ = true;
    return true;
  }
  void Wrong() { result = FieldAccess::WrongType; }
  bool IsNumberOp() const { return op_ == Op::GetNumber || op_ == Op::SetNumber; }
  // Plain number fields take no channel.
  bool Scalar() {
    if (channel_ || !IsNumberOp()) {
      Wrong();
      return false;
    }
    result = FieldAccess::Done;
    return true;
  }
  void Channel(float& v) {
    // A colour or text operation cannot target one channel, so the field is left untouched.
    if (!IsNumberOp()) return Wrong();
    if (op_ == Op::SetNumber)
      v = number;
    else
      number = v;
    result = FieldAccess::Done;
  }

  Op op_;
  std::string_view field_;
  char channel_;
  bool done_ = false;
};

}  // namespace

FieldAccess SetFieldNumber(Component& c, std::string_view field, char channel, float value) {
  FieldAccessor a(FieldAccessor::Op::SetNumber, field, channel);
  a.number = value;
  c.Fields(a);
  return a.result;
}

FieldAccess SetFieldColour(Component& c, std::string_view field, Color value) {
  FieldAccessor a(FieldAccessor::Op::SetColour, field, 0);
  a.colour = value;
  c.Fields(a);
  return a.result;
}

FieldAccess SetFieldText(Component& c, std::string_view field, const std::string& value) {
  FieldAccessor a(FieldAccessor::Op::SetText, field, 0);
  // Only the address is kept, which is enough because the visit ends before this function returns.
  a.text = &value;
  c.Fields(a);
  return a.result;
}

FieldAccess GetFieldNumber(Component& c, std::string_view field, char channel, float& out) {
  FieldAccessor a(FieldAccessor::Op::GetNumber, field, channel);
  c.Fields(a);
  // On failure the caller's variable keeps its old value, so a default set beforehand survives.
  if (a.result == FieldAccess::Done) out = a.number;
  return a.result;
}

FieldAccess GetFieldColour(Component& c, std::string_view field, Color& out) {
  FieldAccessor a(FieldAccessor::Op::GetColour, field, 0);
  c.Fields(a);
  if (a.result == FieldAccess::Done) out = a.colour;
  return a.result;
}

// The pointer is borrowed from the object's component list. With several components of one type,
// the first live one in list order is returned.
Component* FindComponentByType(const GameObject& object, std::string_view typeName) {
  for (auto& c : object.Components())
    if (!c->IsDestroyed() && c->TypeName() == typeName) return c.get();
  return nullptr;
}

}  // namespace tellomi
