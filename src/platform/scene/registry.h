#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace tellomi {

class Component;

using ComponentFactory = std::unique_ptr<Component> (*)();

// Component types by name, for scene files. Types register themselves at static-init time.
bool RegisterComponentType(const char* name, const std::type_info& type, ComponentFactory factory);
// Null for an unknown name.
std::unique_ptr<Component> CreateComponent(std::string_view name);
bool IsComponentType(std::string_view name);
// The registered name, or the compiler's name for unregistered types.
std::string_view ComponentTypeName(const Component& component);
std::vector<std::string> RegisteredComponentTypes();

}  // namespace tellomi

#define TELLOMI_REGISTER_COMPONENT(Type)                                      \
  static const bool tellomi_registered_##Type = ::tellomi::RegisterComponentType( \
      #Type, typeid(Type), []() -> std::unique_ptr<::tellomi::Component> {   \
        return std::make_unique<Type>();                                      \
      })
