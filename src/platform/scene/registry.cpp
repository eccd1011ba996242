/*
 * Maps component names to factories, and C++ types back to their names, through one shared
 * registry.
 */
#include "platform/scene/registry.h"

#include <map>
#include <typeindex>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/scene/component.h"

namespace tellomi {

namespace {

struct Registry {
  // The transparent comparator lets find take a string_view without building a string.
  std::map<std::string, ComponentFactory, std::less<>> byName;
  std::unordered_map<std::type_index, std::string> names;
};

Registry& GetRegistry() {
  // Created on first use, because registrations run during static initialization, whose order
  // across source files is not fixed.
  static Registry registry;
  return registry;
}

}  // namespace

bool RegisterComponentType(const char* name, const std::type_info& type,
                           ComponentFactory factory) {
  Registry& r = GetRegistry();
  // A repeated name is logged, then the later factory replaces the earlier.
  if (r.byName.count(name)) LogError("component type '{}' registered twice", name);
  r.byName[name] = factory;
  r.names[std::type_index(type)] = name;
  return true;
}

std::unique_ptr<Component> CreateComponent(std::string_view name) {
  Registry& r = GetRegistry();
  auto it = r.byName.find(name);
  if (it == r.byName.end()) return nullptr;
  return it->second();
}

bool IsComponentType(std::string_view name) {
  return GetRegistry().byName.find(name) != GetRegistry().byName.end();
}

std::string_view ComponentTypeName(const Component& component) {
  Registry& r = GetRegistry();
  // typeid on a polymorphic reference gives the dynamic type, so a derived component is found
  // under its own name.
  auto it = r.names.find(std::type_index(typeid(component)));
  if (it != r.names.end()) return it->second;
  return typeid(component).name();
}

std::vector<std::string> RegisteredComponentTypes() {
  std::vector<std::string> out;
  for (auto& [name, f] : GetRegistry().byName) out.push_back(name);
  return out;
}

}  // namespace tellomi
