#pragma once

#include <string>
#include <string_view>

#include "platform/core/math.h"

namespace tellomi {

class Component;
class GameObject;

enum class FieldAccess { Done, NoField, WrongType };

// Reads and writes one field of a component by name, through the component's own Fields()
// declaration, so any component can be animated without knowing its type. `channel` picks one
// number out of a Vec2/Vec3 ('x', 'y', 'z') or a Color ('r', 'g', 'b', 'a'); 0 is the whole
// field. Numbers written to an int round, to a bool compare with 0.5.
FieldAccess SetFieldNumber(Component& c, std::string_view field, char channel, float value);
FieldAccess SetFieldColour(Component& c, std::string_view field, Color value);
FieldAccess SetFieldText(Component& c, std::string_view field, const std::string& value);
FieldAccess GetFieldNumber(Component& c, std::string_view field, char channel, float& out);
FieldAccess GetFieldColour(Component& c, std::string_view field, Color& out);

// The first live component whose registered type name is `typeName`.
Component* FindComponentByType(const GameObject& object, std::string_view typeName);

}  // namespace tellomi
