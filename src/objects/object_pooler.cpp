/*
 * Clones a template when the object wakes and hands out a clone that is not active. No separate
 * in-use list is kept: a clone's active state alone tells whether it is free.
 */
#include "objects/object_pooler.h"

#include "platform/content/scene_io.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(ObjectPooler);

void ObjectPooler::Fields(FieldVisitor& v) {
  v("poolObjects", poolObjects);
  v("poolAmount", poolAmount);
}

void ObjectPooler::Awake() {
  if (!poolObjects) return;
  poolObjects->SetActive(false);
  for (int i = 0; i < poolAmount; ++i) AddClone();
}

GameObject* ObjectPooler::AddClone() {
  if (!poolObjects) return nullptr;
  GameObject* copy = CloneObject(poolObjects, &Object(), poolObjects->Name());
  if (!copy) return nullptr;
  copy->SetActive(false);
  listPools.push_back(copy);
  return copy;
}

GameObject* ObjectPooler::getPoolObject() {
  // The caller must show the clone before asking again, or the same one is returned.
  for (GameObject* o : listPools)
    if (!o->ActiveInHierarchy()) return o;
  return AddClone();
}

void ObjectPooler::DisableAllPool() {
  for (GameObject* o : listPools) o->SetActive(false);
}

}  // namespace tellomi
