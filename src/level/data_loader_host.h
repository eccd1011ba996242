#pragma once

#include "level/level_data.h"
#include "platform/scene/component.h"

namespace tellomi {

// The scene object that carries the level lists: scene files name it "DataLoader".
class DataLoaderHost final : public Component {
 public:
  void Awake() override { loader_.Awake(); }
  void OnDestroy() override { loader_.OnDestroy(); }

  DataLoader& Loader() { return loader_; }

 private:
  DataLoader loader_;
};

// The scene's level lists, or lists built on the spot while the scene has no loader yet.
DataLoader& Levels();

}  // namespace tellomi
