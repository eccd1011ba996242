#pragma once

#include <vector>

#include "platform/scene/component.h"

namespace tellomi {

// A pool of hidden clones of one template, made up front; it grows by one only when every
// clone is in use. The caller shows the clone it takes.
class ObjectPooler final : public Component {
 public:
  GameObject* poolObjects = nullptr;
  int poolAmount = 5;
  std::vector<GameObject*> listPools;

  void Fields(FieldVisitor& v) override;
  void Awake() override;

  GameObject* getPoolObject();
  void DisableAllPool();

 private:
  GameObject* AddClone();
};

}  // namespace tellomi
