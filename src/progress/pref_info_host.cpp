/*
 * Registers PrefInfo1Host under the name "PrefInfo1" during static initialization, so it can be
 * created by name.
 */
#include "progress/pref_info_host.h"

#include <memory>

#include "platform/scene/registry.h"

namespace tellomi {

namespace {
const bool registered = RegisterComponentType(
    "PrefInfo1", typeid(PrefInfo1Host),
    []() -> std::unique_ptr<Component> { return std::make_unique<PrefInfo1Host>(); });
}  // namespace

}  // namespace tellomi
