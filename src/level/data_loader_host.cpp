/*
 * Makes the carrier of the level lists creatable by its scene name and gives callers one way to
 * reach the lists.
 */
#include "level/data_loader_host.h"

#include <memory>

#include "platform/scene/registry.h"

namespace tellomi {

namespace {
const bool registered = RegisterComponentType(
    "DataLoader", typeid(DataLoaderHost),
    []() -> std::unique_ptr<Component> { return std::make_unique<DataLoaderHost>(); });
}  // namespace

DataLoader& Levels() {
  // Looked up anew on each call: a kept reference may still be the detached lists after a scene
  // loader appears.
  if (DataLoader* loader = DataLoader::Instance()) return *loader;
  static DataLoader detached;
  return detached;
}

}  // namespace tellomi
